#include <string>
#include <utility>

#include <edgetriangle/calibration/Calibration.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

// Failures become ValueError with the library's reason: Python has no
// result codes.
std::pair<double, double> Mapped(int ok, double a, double b, const std::string& reason)
{
    if (!ok) throw py::value_error(reason);
    return {a, b};
}

}  // namespace

void BindCalibration(py::module_& m)
{
    py::class_<CCalibration>(m, "Calibration",
                             "A camera and its measurement plane (the file of `edgetriangle calibrate`): image "
                             "points in pixels to plane points in the calibration's unit (mm) and back.")
        .def(py::init<>())
        .def_static(
            "load",
            [](const std::string& path) {
                CCalibration c;
                std::string problem;
                if (!c.Load(path, problem)) throw py::value_error(path + ": " + problem);
                return c;
            },
            py::arg("path"), "Reads a calibration file; ValueError naming the file and the problem.")
        .def_static(
            "from_text",
            [](const std::string& text) {
                CCalibration c;
                std::string problem;
                if (!c.Read(text, problem)) throw py::value_error("calibration text: " + problem);
                return c;
            },
            py::arg("text"), "The same from the file's text.")
        .def("text", &CCalibration::Text, "The file's text, as save() writes it.")
        .def(
            "save",
            [](const CCalibration& c, const std::string& path) {
                std::string problem;
                if (!c.Save(path, problem)) throw py::value_error(path + ": " + problem);
            },
            py::arg("path"))
        .def(
            "image_to_plane",
            [](const CCalibration& c, double u, double v) {
                double x = 0, y = 0;
                std::string reason;
                const int ok = c.ImageToPlane(u, v, x, y, reason);
                return Mapped(ok, x, y, reason);
            },
            py::arg("u"), py::arg("v"),
            "(x, y) on the plane of the image point (u, v); ValueError where the point has no place on the plane.")
        .def(
            "plane_to_image",
            [](const CCalibration& c, double x, double y) {
                double u = 0, v = 0;
                std::string reason;
                const int ok = c.PlaneToImage(x, y, u, v, reason);
                return Mapped(ok, u, v, reason);
            },
            py::arg("x"), py::arg("y"))
        .def(
            "units_per_pixel",
            [](const CCalibration& c, double u, double v) {
                double units = 0;
                std::string reason;
                if (!c.UnitsPerPixel(u, v, units, reason)) throw py::value_error(reason);
                return units;
            },
            py::arg("u"), py::arg("v"), "Plane length of one pixel at (u, v).")
        .def_readonly("image_width", &CCalibration::m_ImageWidth)
        .def_readonly("image_height", &CCalibration::m_ImageHeight)
        .def_readonly("camera_matrix", &CCalibration::m_CameraMatrix)
        .def_readonly("distortion", &CCalibration::m_Distortion)
        .def_readonly("plane_rotation", &CCalibration::m_PlaneRotation)
        .def_readonly("plane_translation", &CCalibration::m_PlaneTranslation)
        .def_readonly("rms_px", &CCalibration::m_RmsPx)
        .def_readonly("views", &CCalibration::m_Views)
        .def_readonly("pattern", &CCalibration::m_Pattern)
        .def_readonly("unit", &CCalibration::m_Unit);
}

}  // namespace edgetriangle::python
