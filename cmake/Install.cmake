include(CMakePackageConfigHelpers)

install(TARGETS edgetriangle EXPORT EdgeTriangleTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY src/edgetriangle DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT EdgeTriangleTargets NAMESPACE EdgeTriangle::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle)
configure_package_config_file(cmake/EdgeTriangleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/EdgeTriangleConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/EdgeTriangleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/EdgeTriangleConfig.cmake
  ${PROJECT_BINARY_DIR}/EdgeTriangleConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle)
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
install(FILES ${PROJECT_BINARY_DIR}/edgetriangle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
