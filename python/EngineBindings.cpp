#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

template <class T>
py::array_t<T> ToArray(const std::vector<T>& values)
{
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

using Engine = CEdgeTriangle;
using Image = CQelImageData;
using Models = std::vector<CRecipeModel>;
using Markers = std::vector<CRecipeMarker>;
using Formulas = std::vector<CRecipeFormula>;

}  // namespace

void BindEngine(py::module_& m)
{
    // Inspections run without the GIL, so engines on several threads run in parallel.
    const auto released = py::call_guard<py::gil_scoped_release>();
    py::class_<Engine>(m, "EdgeTriangle",
                       "The inspection engine: two images, a recipe and the results of the last run of "
                       "each stage. Entry points return the result code (1 success); every record has its "
                       "own m_Status.")
        .def(py::init<>())
        .def(py::init<const Engine&>())
        .def("Reset", &Engine::Reset)
        .def("ResetImageSource", &Engine::ResetImageSource)
        .def("ResetImageModel", &Engine::ResetImageModel)
        .def("ResetRecipeTriangle", &Engine::ResetRecipeTriangle)
        .def("ResetResultTriangle", &Engine::ResetResultTriangle)
        .def("SetImageSource", &Engine::SetImageSource, py::arg("image"))
        .def("SetImageModel", &Engine::SetImageModel, py::arg("image"))
        .def("SetRecipeTriangle", &Engine::SetRecipeTriangle, py::arg("recipe"))
        .def("GetRecipeTriangle", &Engine::GetRecipeTriangle, py::return_value_policy::reference_internal)
        .def("GetResultTriangle", &Engine::GetResultTriangle, py::return_value_policy::reference_internal)
        .def_property_readonly(
            "results", [](Engine& e) { return *e.GetResultTriangle(); }, "A copy of the results.")
        .def("GetImageData", [](const Engine& e) { return ToArray(e.GetImageData()); },
             "Intensity profile of the last line measurement.")
        .def("GetEdgeData", [](const Engine& e) { return ToArray(e.GetEdgeData()); },
             "Edge profile of the last line measurement.")
        .def("GetEdgeType", [](const Engine& e) { return ToArray(e.GetEdgeType()); },
             "Edge code per sample: 0 falling, 1 rising, 2 none.")
        .def("GetEdgeResult", &Engine::GetEdgeResult, "Edges found by the last line measurement.")
        .def("ProcessModel", py::overload_cast<>(&Engine::ProcessModel), released)
        .def("ProcessModel", py::overload_cast<Image*, const CRecipeModel&>(&Engine::ProcessModel), released,
             py::arg("source"), py::arg("model"))
        .def("ProcessModel", py::overload_cast<Image*, const Models&>(&Engine::ProcessModel), released,
             py::arg("source"), py::arg("models"))
        .def("ProcessModel", py::overload_cast<Image*, Image*, const CRecipeModel&>(&Engine::ProcessModel),
             released, py::arg("model_image"), py::arg("source"), py::arg("model"))
        .def("ProcessModel", py::overload_cast<Image*, Image*, const Models&>(&Engine::ProcessModel), released,
             py::arg("model_image"), py::arg("source"), py::arg("models"))
        .def("ProcessMarker", py::overload_cast<>(&Engine::ProcessMarker), released)
        .def("ProcessMarker", py::overload_cast<Image*, const CRecipeMarker&>(&Engine::ProcessMarker), released,
             py::arg("measured"), py::arg("marker"))
        .def("ProcessMarker", py::overload_cast<Image*, const Markers&>(&Engine::ProcessMarker), released,
             py::arg("measured"), py::arg("markers"))
        .def("ProcessModelMarker", py::overload_cast<>(&Engine::ProcessModelMarker), released)
        .def("ProcessModelMarker",
             py::overload_cast<Image*, const CRecipeModel&, const CRecipeMarker&>(&Engine::ProcessModelMarker),
             released, py::arg("source"), py::arg("model"), py::arg("marker"))
        .def("ProcessModelMarker",
             py::overload_cast<Image*, const CRecipeModel&, const Markers&>(&Engine::ProcessModelMarker), released,
             py::arg("source"), py::arg("model"), py::arg("markers"))
        .def("ProcessModelMarker",
             py::overload_cast<Image*, const Models&, const Markers&>(&Engine::ProcessModelMarker), released,
             py::arg("source"), py::arg("models"), py::arg("markers"))
        .def("ProcessModelMarker",
             py::overload_cast<Image*, Image*, const Models&, const Markers&>(&Engine::ProcessModelMarker),
             released, py::arg("model_image"), py::arg("source"), py::arg("models"), py::arg("markers"))
        .def("ProcessMarkerFormula", py::overload_cast<>(&Engine::ProcessMarkerFormula), released)
        .def("ProcessMarkerFormula",
             py::overload_cast<Image*, const Markers&, const Formulas&>(&Engine::ProcessMarkerFormula), released,
             py::arg("measured"), py::arg("markers"), py::arg("formulas"))
        .def("ProcessTriangle", py::overload_cast<>(&Engine::ProcessTriangle), released)
        .def("ProcessTriangle", py::overload_cast<Image*>(&Engine::ProcessTriangle), released,
             py::arg("source"))
        .def("ProcessTriangle", py::overload_cast<Image*, const CRecipeTriangle&>(&Engine::ProcessTriangle),
             released, py::arg("source"), py::arg("recipe"))
        .def("ProcessTriangle",
             py::overload_cast<Image*, Image*, const CRecipeTriangle&>(&Engine::ProcessTriangle), released,
             py::arg("model_image"), py::arg("source"), py::arg("recipe"))
        .def_static(
            "CheckFormulationString",
            [](const std::string& formulation, CRecipeTriangle* recipe) {
                CString readable;
                const int ok = Engine::CheckFormulationString(formulation, readable, recipe);
                return py::make_tuple(ok, readable);
            },
            py::arg("formulation"), py::arg("recipe"),
            "(1, readable form) when every reference names a marker of the recipe, else (0, ...).");
}

}  // namespace edgetriangle::python
