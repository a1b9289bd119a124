#include "Bindings.h"

PYBIND11_MODULE(_edgetriangle, m)
{
    m.doc() =
        "Sub-pixel measurement for optical inspection: template matching, line, circle and "
        "ellipse markers, formulas, recipe files and 8-bit raster operations.";
    edgetriangle::python::BindImage(m);
    edgetriangle::python::BindRecords(m);
    edgetriangle::python::BindEngine(m);
    edgetriangle::python::BindToolbox(m);
    edgetriangle::python::BindRows(m);
    edgetriangle::python::BindCalibration(m);
    edgetriangle::python::BindFileChecks(m);
    m.attr("__version__") = EDGETRIANGLE_VERSION;
}
