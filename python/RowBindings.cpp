#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "results/Batch.h"
#include "Bindings.h"
#include "results/MapOntoPlane.h"
#include "results/ResultOutput.h"

namespace edgetriangle::python {
namespace {

// Inspects image files with one engine and returns the rows the command's
// `inspect --format csv` prints for them, written by the same code.
class CsvInspector {
public:
    CsvInspector(const py::bytes& recipeText, const CQelImageData& model, const CCalibration* calibration)
        : m_Model(model)
    {
        if (calibration) m_Calibration = *calibration;
        if (!recipe::RecipeFromText(std::string(recipeText), m_Recipe))
            throw py::value_error("CsvInspector: the recipe text does not read (a count above 100000)");
        if (!m_Model.GetImageExist()) throw py::value_error("CsvInspector: the model image is empty");
        m_Engine.SetImageModel(&m_Model);
    }
    CsvInspector(const CsvInspector&) = delete;
    CsvInspector& operator=(const CsvInspector&) = delete;

    std::string Rows(const std::vector<std::string>& paths)
    {
        if (m_Busy) throw std::runtime_error("CsvInspector: in use by another thread");
        struct Claim {
            bool& busy;
            explicit Claim(bool& b) : busy(b) { busy = true; }
            ~Claim() { busy = false; }
        } claim(m_Busy);
        std::ostringstream out;
        {
            py::gil_scoped_release released;
            for (const std::string& path : paths) {
                tool::Inspection inspection;
                inspection.source = path;
                CQelImageData source;
                if (tool::InspectFile(m_Engine, m_Recipe, source, inspection) && m_Calibration)
                    tool::MapOntoPlane(*m_Calibration, "", m_Recipe, source, inspection);
                tool::WriteCsvRows(out, m_Recipe, inspection, m_Calibration.has_value());
            }
        }
        return out.str();
    }

private:
    CQelImageData m_Model;
    CRecipeTriangle m_Recipe;
    CEdgeTriangle m_Engine;
    std::optional<CCalibration> m_Calibration;
    bool m_Busy = false;  // read and written with the GIL held
};

std::string CsvHeader(bool plane)
{
    std::ostringstream out;
    tool::WriteCsvHeader(out, plane);
    return out.str();
}

}  // namespace

void BindRows(py::module_& m)
{
    py::class_<CsvInspector>(m, "CsvInspector",
                             "One engine with a recipe (its file text) and a model image; rows() inspects "
                             "image files and returns the CSV rows of `edgetriangle inspect --format csv`.")
        .def(py::init<const py::bytes&, const CQelImageData&, const CCalibration*>(), py::arg("recipe_text"),
             py::arg("model"), py::arg("calibration") = nullptr,
             "With a calibration the rows carry the plane columns (suffix _mm) too.")
        .def("rows", &CsvInspector::Rows, py::arg("paths"),
             "CSV rows (no header) for each path in order; an unreadable image gives an error row.");
    m.def("csv_header", &CsvHeader, py::arg("plane") = false,
          "The header line of the CSV rows, with its line feed; plane: with the _mm columns.");
}

}  // namespace edgetriangle::python
