#include <optional>
#include <stdexcept>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

// Copies the values into a new array that Python owns, so a later run that refills the engine's
// vector cannot change or invalidate an array already handed out. An empty vector gives an array
// of length 0.
template <class T>
py::array_t<T> ToArray(const std::vector<T>& values)
{
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

using Image = CQelImageData;
using Models = std::vector<CRecipeModel>;
using Markers = std::vector<CRecipeMarker>;
using Formulas = std::vector<CRecipeFormula>;

// The Python object behind EdgeTriangle. Entry points run without the GIL,
// so another thread could reach the same engine meanwhile: `busy` (read and
// written only with the GIL held) turns that into a RuntimeError instead of
// a data race.
struct Engine {
    CEdgeTriangle core;
    bool busy = false;

    Engine() = default;
    // Leaves busy at false, because the copy is a separate engine that nobody runs yet. Callers
    // check the source with CheckIdle first, since copying core during a run would read data being
    // changed.
    Engine(const Engine& other) : core(other.core) {}
    Engine& operator=(const Engine&) = delete;
};

// Looks at the flag without setting it. That is enough for a binding that holds the GIL from this
// check to its return, because no other thread can enter Run in between. pybind11 turns the
// exception into a RuntimeError.
void CheckIdle(const Engine& engine)
{
    if (engine.busy)
        throw std::runtime_error("EdgeTriangle: this engine is running in another thread; give each thread "
                                 "its own engine");
}

// Marks the engine as running for the lifetime of this object. It must be created and destroyed
// with the GIL held, and the engine must outlive it.
class Claim {
public:
    explicit Claim(Engine& engine) : m_Engine(engine)
    {
        // The check has to come before the flag is set. If it throws, the object was not
        // constructed and its destructor does not run, so the flag of the thread that is already
        // running stays set.
        CheckIdle(engine);
        engine.busy = true;
    }
    // Also runs when the call throws, so a failed run does not leave the engine marked busy.
    ~Claim() { m_Engine.busy = false; }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    Engine& m_Engine;
};

// An image handed to an entry point, copied while the GIL is held: without
// the GIL another thread could reload the caller's image under the engine.
class Copied {
public:
    // None arrives from Python as a null pointer and leaves the optional empty, so get() passes
    // null on to the engine.
    explicit Copied(const Image* image)
    {
        if (image) m_Image.emplace(*image);
    }
    // Points into this object, so the Copied must stay alive until the run has returned; the
    // bindings keep it as a local around Run.
    Image* get() { return m_Image ? &*m_Image : nullptr; }

private:
    std::optional<Image> m_Image;
};

// Runs an entry point without the GIL. Everything `call` touches is owned
// by the call (copies) or by the claimed engine; no Python object is used.
template <class Call>
int Run(Engine& engine, Call&& call)
{
    // Declared before the GIL release on purpose: locals are destroyed in reverse, so the GIL is
    // back before the claim clears busy. Swapped, the flag would be read and written without the
    // GIL.
    Claim claim(engine);
    py::gil_scoped_release released;
    return call(engine.core);
}

}  // namespace

void BindEngine(py::module_& m)
{
    py::class_<Engine>(m, "EdgeTriangle",
                       "The inspection engine: two images, a recipe and the results of the last run of "
                       "each stage. Entry points return the result code (1 success); every record has its "
                       "own m_Status. They release the GIL (images and records handed to them are copied "
                       "first), so engines on several threads run in parallel; one engine serves one "
                       "thread at a time (RuntimeError otherwise).")
        .def(py::init<>())
        .def(py::init([](const Engine& other) {
                 CheckIdle(other);
                 return Engine(other);
             }),
             py::arg("other"))
        .def("__copy__", [](const Engine& e) { CheckIdle(e); return Engine(e); })
        .def("__deepcopy__", [](const Engine& e, py::dict) { CheckIdle(e); return Engine(e); })
        .def("Reset", [](Engine& e) { CheckIdle(e); e.core.Reset(); })
        .def("ResetImageSource", [](Engine& e) { CheckIdle(e); e.core.ResetImageSource(); })
        .def("ResetImageModel", [](Engine& e) { CheckIdle(e); e.core.ResetImageModel(); })
        .def("ResetRecipeTriangle", [](Engine& e) { CheckIdle(e); e.core.ResetRecipeTriangle(); })
        .def("ResetResultTriangle", [](Engine& e) { CheckIdle(e); e.core.ResetResultTriangle(); })
        .def(
            "SetImageSource",
            [](Engine& e, Image* image) {
                CheckIdle(e);
                return e.core.SetImageSource(image);
            },
            py::arg("image"))
        .def(
            "SetImageModel",
            [](Engine& e, Image* image) {
                CheckIdle(e);
                return e.core.SetImageModel(image);
            },
            py::arg("image"))
        .def(
            "SetRecipeTriangle",
            [](Engine& e, const CRecipeTriangle& recipe) {
                CheckIdle(e);
                return e.core.SetRecipeTriangle(recipe);
            },
            py::arg("recipe"))
        .def(
            "GetRecipeTriangle",
            [](Engine& e) {
                CheckIdle(e);
                return e.core.GetRecipeTriangle();
            },
            py::return_value_policy::reference_internal,
            "The engine's own recipe, changed in place (it keeps the engine alive). Do not change it while the "
            "engine runs in another thread.")
        .def(
            "GetResultTriangle",
            [](Engine& e) {
                CheckIdle(e);
                return e.core.GetResultTriangle();
            },
            py::return_value_policy::reference_internal,
            "The engine's own results (it keeps the engine alive); `results` gives a copy.")
        .def(
            "GetResultModelNotes",
            [](Engine& e) {
                CheckIdle(e);
                return e.core.GetResultModelNotes();
            },
            "Copies of the notes beside the last run's model results: reasons, sub-pixel outcome.")
        .def(
            "GetResultMarkerNotes",
            [](Engine& e) {
                CheckIdle(e);
                return e.core.GetResultMarkerNotes();
            },
            "Copies of the notes beside the last run's marker results: reasons, contour fit quality.")
        .def_property_readonly(
            "results",
            [](Engine& e) {
                CheckIdle(e);
                return *e.core.GetResultTriangle();
            },
            "A copy of the results.")
        .def(
            "GetImageData",
            [](const Engine& e) {
                CheckIdle(e);
                return ToArray(e.core.GetImageData());
            },
            "Intensity profile of the last line measurement.")
        .def(
            "GetEdgeData",
            [](const Engine& e) {
                CheckIdle(e);
                return ToArray(e.core.GetEdgeData());
            },
            "Edge profile of the last line measurement.")
        .def(
            "GetEdgeType",
            [](const Engine& e) {
                CheckIdle(e);
                return ToArray(e.core.GetEdgeType());
            },
            "Edge code per sample: 0 falling, 1 rising, 2 none.")
        .def(
            "GetEdgeResult",
            [](const Engine& e) {
                CheckIdle(e);
                return e.core.GetEdgeResult();
            },
            "Edges found by the last line measurement.")
        .def("ProcessModel", [](Engine& e) { return Run(e, [](CEdgeTriangle& c) { return c.ProcessModel(); }); })
        .def(
            "ProcessModel",
            [](Engine& e, const Image* source, const CRecipeModel& model) {
                Copied s(source);
                const CRecipeModel r(model);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModel(s.get(), r); });
            },
            py::arg("source"), py::arg("model"))
        .def(
            "ProcessModel",
            [](Engine& e, const Image* source, const Models& models) {
                Copied s(source);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModel(s.get(), models); });
            },
            py::arg("source"), py::arg("models"))
        .def(
            "ProcessModel",
            [](Engine& e, const Image* modelImage, const Image* source, const CRecipeModel& model) {
                Copied mi(modelImage), s(source);
                const CRecipeModel r(model);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModel(mi.get(), s.get(), r); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("model"))
        .def(
            "ProcessModel",
            [](Engine& e, const Image* modelImage, const Image* source, const Models& models) {
                Copied mi(modelImage), s(source);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModel(mi.get(), s.get(), models); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("models"))
        .def("ProcessMarker", [](Engine& e) { return Run(e, [](CEdgeTriangle& c) { return c.ProcessMarker(); }); })
        .def(
            "ProcessMarker",
            [](Engine& e, const Image* measured, const CRecipeMarker& marker) {
                Copied mi(measured);
                const CRecipeMarker r(marker);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessMarker(mi.get(), r); });
            },
            py::arg("measured"), py::arg("marker"))
        .def(
            "ProcessMarker",
            [](Engine& e, const Image* measured, const Markers& markers) {
                Copied mi(measured);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessMarker(mi.get(), markers); });
            },
            py::arg("measured"), py::arg("markers"))
        .def("ProcessModelMarker",
             [](Engine& e) { return Run(e, [](CEdgeTriangle& c) { return c.ProcessModelMarker(); }); })
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* source, const CRecipeModel& model, const CRecipeMarker& marker) {
                Copied s(source);
                const CRecipeModel rm(model);
                const CRecipeMarker rk(marker);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModelMarker(s.get(), rm, rk); });
            },
            py::arg("source"), py::arg("model"), py::arg("marker"))
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* source, const CRecipeModel& model, const Markers& markers) {
                Copied s(source);
                const CRecipeModel rm(model);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModelMarker(s.get(), rm, markers); });
            },
            py::arg("source"), py::arg("model"), py::arg("markers"))
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* source, const Models& models, const Markers& markers) {
                Copied s(source);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModelMarker(s.get(), models, markers); });
            },
            py::arg("source"), py::arg("models"), py::arg("markers"))
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* modelImage, const Image* source, const CRecipeModel& model,
               const CRecipeMarker& marker) {
                Copied mi(modelImage), s(source);
                const CRecipeModel rm(model);
                const CRecipeMarker rk(marker);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessModelMarker(mi.get(), s.get(), rm, rk); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("model"), py::arg("marker"))
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* modelImage, const Image* source, const CRecipeModel& model,
               const Markers& markers) {
                Copied mi(modelImage), s(source);
                const CRecipeModel rm(model);
                return Run(e,
                           [&](CEdgeTriangle& c) { return c.ProcessModelMarker(mi.get(), s.get(), rm, markers); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("model"), py::arg("markers"))
        .def(
            "ProcessModelMarker",
            [](Engine& e, const Image* modelImage, const Image* source, const Models& models, const Markers& markers) {
                Copied mi(modelImage), s(source);
                return Run(e,
                           [&](CEdgeTriangle& c) { return c.ProcessModelMarker(mi.get(), s.get(), models, markers); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("models"), py::arg("markers"))
        .def("ProcessMarkerFormula",
             [](Engine& e) { return Run(e, [](CEdgeTriangle& c) { return c.ProcessMarkerFormula(); }); })
        .def(
            "ProcessMarkerFormula",
            [](Engine& e, const Image* measured, const CRecipeMarker& marker, const CRecipeFormula& formula) {
                Copied mi(measured);
                const CRecipeMarker rk(marker);
                const CRecipeFormula rf(formula);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessMarkerFormula(mi.get(), rk, rf); });
            },
            py::arg("measured"), py::arg("marker"), py::arg("formula"))
        .def(
            "ProcessMarkerFormula",
            [](Engine& e, const Image* measured, const Markers& markers, const Formulas& formulas) {
                Copied mi(measured);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessMarkerFormula(mi.get(), markers, formulas); });
            },
            py::arg("measured"), py::arg("markers"), py::arg("formulas"))
        .def("ProcessTriangle",
             [](Engine& e) { return Run(e, [](CEdgeTriangle& c) { return c.ProcessTriangle(); }); })
        .def(
            "ProcessTriangle",
            [](Engine& e, const Image* source) {
                Copied s(source);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessTriangle(s.get()); });
            },
            py::arg("source"))
        .def(
            "ProcessTriangle",
            [](Engine& e, const Image* source, const CRecipeTriangle& recipe) {
                Copied s(source);
                const CRecipeTriangle r(recipe);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessTriangle(s.get(), r); });
            },
            py::arg("source"), py::arg("recipe"))
        .def(
            "ProcessTriangle",
            [](Engine& e, const Image* modelImage, const Image* source, const CRecipeTriangle& recipe) {
                Copied mi(modelImage), s(source);
                const CRecipeTriangle r(recipe);
                return Run(e, [&](CEdgeTriangle& c) { return c.ProcessTriangle(mi.get(), s.get(), r); });
            },
            py::arg("model_image"), py::arg("source"), py::arg("recipe"))
        .def_static(
            "CheckFormulationString",
            [](const std::string& formulation, CRecipeTriangle* recipe) {
                CString readable;
                const int ok = CEdgeTriangle::CheckFormulationString(formulation, readable, recipe);
                return py::make_tuple(ok, readable);
            },
            py::arg("formulation"), py::arg("recipe"),
            "(1, readable form) when every reference names a marker of the recipe, else (0, ...).");
}

}  // namespace edgetriangle::python
