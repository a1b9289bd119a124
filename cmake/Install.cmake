include(CMakePackageConfigHelpers)

# The public headers are C++20: a host building against the installed
# target gets that standard too.
target_compile_features(edgetriangle PUBLIC cxx_std_20)

# Components: runtime (the shared library), dev (headers, the unversioned
# link, CMake and pkg-config files), tools (the command), python.
install(TARGETS edgetriangle EXPORT EdgeTriangleTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The public headers: the umbrella header and what it includes, followed
# through the includes. Internal headers stay out, their symbols are hidden.
set(edgetriangle_headers)
set(edgetriangle_pending edgetriangle/EdgeTriangle.h)
while(edgetriangle_pending)
  list(POP_FRONT edgetriangle_pending header)
  if(header IN_LIST edgetriangle_headers)
    continue()
  endif()
  list(APPEND edgetriangle_headers ${header})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/src/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]edgetriangle/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
    list(APPEND edgetriangle_pending ${included})
  endforeach()
endwhile()
# The same headers staged in the build tree, for the tree's own hosts; a
# header that left the public set leaves the staging too. The calibration
# component stages its own (cmake/Calibration.cmake).
file(GLOB_RECURSE edgetriangle_staged RELATIVE ${PROJECT_BINARY_DIR}/include ${PROJECT_BINARY_DIR}/include/*)
foreach(header IN LISTS edgetriangle_staged)
  if(NOT header IN_LIST edgetriangle_headers AND NOT header IN_LIST EDGETRIANGLE_CALIBRATION_HEADERS)
    file(REMOVE ${PROJECT_BINARY_DIR}/include/${header})
  endif()
endforeach()
foreach(header IN LISTS edgetriangle_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder} COMPONENT dev)
  configure_file(src/${header} ${PROJECT_BINARY_DIR}/include/${header} COPYONLY)
endforeach()
install(EXPORT EdgeTriangleTargets NAMESPACE EdgeTriangle::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle COMPONENT dev)
configure_package_config_file(cmake/EdgeTriangleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/EdgeTriangleConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/EdgeTriangleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/EdgeTriangleConfig.cmake
  ${PROJECT_BINARY_DIR}/EdgeTriangleConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle COMPONENT dev)
# The prefix relative to the .pc file, so `cmake --install --prefix DIR` gives
# a file that points into DIR.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(EDGETRIANGLE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH edgetriangle_pc_up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" edgetriangle_pc_up "${edgetriangle_pc_up}")
  set(EDGETRIANGLE_PC_PREFIX "\${pcfiledir}/${edgetriangle_pc_up}")
endif()
configure_file(cmake/edgetriangle.pc.in ${PROJECT_BINARY_DIR}/edgetriangle.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/edgetriangle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
