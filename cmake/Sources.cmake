# Sources are found by name so that adding a file needs no edit here.
# Kernel files follow a naming rule: *Sse2.cpp and *Avx2.cpp are x86-only,
# and *Avx2.cpp is compiled with -mavx2 (chosen at run time by its entry).
function(edgetriangle_folder_sources out folder)
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/edgetriangle/${folder}/*.cpp)
  set(kept)
  foreach(f IN LISTS files)
    if(f MATCHES "(Sse2|Sse41|Avx2)\\.cpp$" AND NOT EDGETRIANGLE_X86)
      continue()
    endif()
    if(f MATCHES "Avx2\\.cpp$")
      set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "-mavx2")
    elseif(f MATCHES "Sse41\\.cpp$")
      set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "-msse4.1")
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
