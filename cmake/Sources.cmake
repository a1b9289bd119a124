# Sources are found by name so that adding a file needs no edit here.
# Kernel files follow a naming rule, one file per instruction set that
# framework/CpuDispatch.h chooses from: *Sse2.cpp (the x86-64 baseline) and
# *Avx2.cpp (compiled with -mavx2) exist on x86-64 only, beside the scalar
# version every processor has.
function(edgetriangle_folder_sources out folder)
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/edgetriangle/${folder}/*.cpp)
  set(kept)
  foreach(f IN LISTS files)
    if(f MATCHES "(Sse2|Avx2)\\.cpp$" AND NOT EDGETRIANGLE_X86)
      continue()
    endif()
    if(f MATCHES "Avx2\\.cpp$")
      set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "-mavx2")
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
