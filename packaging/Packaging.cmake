# Debian packages by CPack, one per component, split as Debian does:
#   libedgetriangle0       the shared library (runtime)
#   libedgetriangle-dev    public headers, the unversioned link, CMake and pkg-config files
#   edgetriangle           the command
#   python3-edgetriangle   the Python package for Debian's python3
# The command and the Python module are hosts of the shared library like any
# other: they depend on libedgetriangle0 of their own version, and
# dpkg-shlibdeps names what else they need.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME edgetriangle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "EdgeTriangle developers <edgetriangle@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sub-pixel measurement for automatic optical inspection")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools calibration)
if(TARGET edgetriangle_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds the library the command and the module link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(edgetriangle_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libedgetriangle${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "sub-pixel measurement for automatic optical inspection
 Template matching, sub-pixel line, circle and ellipse markers, formulas,
 recipe files and an 8-bit raster toolbox. This package holds the shared
 library.")
# CPack adds the shlibs file and the ldconfig calls of postinst and postrm.

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libedgetriangle-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "libedgetriangle${PROJECT_VERSION_MAJOR} (= ${edgetriangle_deb_version})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "sub-pixel measurement for optical inspection: development files
 The public headers (one umbrella header, edgetriangle/EdgeTriangle.h),
 the CMake package (find_package(EdgeTriangle)) and the pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME edgetriangle)
# The command reads and writes PNG files through the library; the libraries
# that do the work stay named, as when the command linked them itself.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "libedgetriangle${PROJECT_VERSION_MAJOR} (= ${edgetriangle_deb_version}), libpng16-16, zlib1g, libdeflate0")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "sub-pixel measurement for optical inspection: command
 The edgetriangle command: inspect images with a recipe (table, JSON or
 CSV), lint recipes, plot marker profiles, check formulas, list recipe lists.")

set(CPACK_DEBIAN_CALIBRATION_PACKAGE_NAME libedgetriangle-calibration${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_CALIBRATION_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_CALIBRATION_DESCRIPTION "sub-pixel measurement for optical inspection: calibration to millimetres
 CCalibration (edgetriangle/calibration/Calibration.h): a camera and its
 measurement plane estimated from chessboard or circle-grid views, and the
 mapping of image points onto the plane, with its headers and CMake target
 EdgeTriangle::calibration.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-edgetriangle)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The compiled module is built for one minor version of python3.
math(EXPR edgetriangle_python_next "${Python_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "libedgetriangle${PROJECT_VERSION_MAJOR} (= ${edgetriangle_deb_version}), python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${edgetriangle_python_next}), python3-numpy, python3-distributed, python3-pandas, python3-matplotlib")
# The capability report's normality test.
string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", python3-scipy")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "sub-pixel measurement for optical inspection: Python 3 package
 The library for Python 3 (images as numpy arrays), batch inspection of
 image archives on a Dask cluster (python3 -m edgetriangle.batch) and the
 capability report (python3 -m edgetriangle.report).")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/python3/postinst ${CMAKE_CURRENT_LIST_DIR}/python3/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
