# The calibration component: its own library, on OpenCV's calib3d, so the
# core library's dependencies stay as they are. Debian's narrow OpenCV
# packages ship no CMake package files: the libraries are found by name.
find_path(OPENCV_INCLUDE_DIR opencv2/calib3d.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc features2d calib3d)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  list(APPEND EDGETRIANGLE_OPENCV_LIBRARIES ${OPENCV_${module}_LIBRARY})
endforeach()
find_package(nlohmann_json 3 REQUIRED)

file(GLOB calibration_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/edgetriangle/calibration/*.cpp)
# Calibration files are replaced as the core replaces recipe files; the
# component keeps its own hidden copy of that one function rather than
# depending on the core library.
list(APPEND calibration_sources ${PROJECT_SOURCE_DIR}/src/edgetriangle/framework/AtomicFile.cpp)
add_library(et_calibration OBJECT ${calibration_sources})
target_compile_definitions(et_calibration PRIVATE EDGETRIANGLE_API=)
target_include_directories(et_calibration PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
target_include_directories(et_calibration SYSTEM PRIVATE ${OPENCV_INCLUDE_DIR})
target_include_directories(et_calibration PRIVATE ${PROJECT_SOURCE_DIR}/src/edgetriangle/calibration)
target_link_libraries(et_calibration PRIVATE nlohmann_json::nlohmann_json)

# For the command, the tests and the benchmarks.
# Its users see the installed headers alone, staged beside the core
# library's (cmake/Install.cmake keeps them when it prunes the staging).
add_library(edgetriangle_calibration_static STATIC $<TARGET_OBJECTS:et_calibration>)
target_include_directories(edgetriangle_calibration_static PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
target_compile_features(edgetriangle_calibration_static PUBLIC cxx_std_20)
target_link_libraries(edgetriangle_calibration_static PUBLIC ${EDGETRIANGLE_OPENCV_LIBRARIES})

# For hosts: CCalibration and the estimate, nothing else visible.
add_library(edgetriangle_calibration SHARED $<TARGET_OBJECTS:et_calibration>)
add_library(EdgeTriangle::calibration ALIAS edgetriangle_calibration)
target_include_directories(edgetriangle_calibration PUBLIC
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(edgetriangle_calibration PRIVATE ${EDGETRIANGLE_OPENCV_LIBRARIES})
target_compile_features(edgetriangle_calibration PUBLIC cxx_std_20)
set_target_properties(edgetriangle_calibration PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME calibration)
if(NOT EDGETRIANGLE_SANITIZE AND NOT EDGETRIANGLE_FUZZ)
  target_link_options(edgetriangle_calibration PRIVATE -Wl,--no-undefined)
endif()
install(TARGETS edgetriangle_calibration EXPORT EdgeTriangleCalibrationTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT calibration NAMELINK_COMPONENT calibration)
foreach(header IN LISTS EDGETRIANGLE_CALIBRATION_HEADERS)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/edgetriangle/calibration COMPONENT calibration)
  configure_file(${PROJECT_SOURCE_DIR}/src/${header} ${PROJECT_BINARY_DIR}/include/${header} COPYONLY)
endforeach()
install(EXPORT EdgeTriangleCalibrationTargets NAMESPACE EdgeTriangle::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/EdgeTriangle COMPONENT calibration)
