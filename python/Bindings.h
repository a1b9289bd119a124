#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace edgetriangle::python {

namespace py = pybind11;

void BindImage(py::module_& m);
void BindRecords(py::module_& m);
void BindEngine(py::module_& m);
void BindToolbox(py::module_& m);
void BindRows(py::module_& m);
void BindCalibration(py::module_& m);
void BindFileChecks(py::module_& m);

// A 2-D uint8 array with rows of exactly width bytes (copied when the
// array's layout differs); ValueError naming `what` otherwise.
py::array_t<unsigned char> Raster(const py::array& array, const char* what);

}  // namespace edgetriangle::python
