#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include <pybind11/stl/filesystem.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

// Texts in records are bytes (recipe files written on a station are often
// not UTF-8). They reach Python as str with the undecodable bytes kept as
// surrogates, and go back byte for byte, instead of failing to decode.
py::str Text(const std::string& bytes)
{
    // The explicit size keeps embedded NUL bytes. A byte that is not valid UTF-8 maps to a lone
    // surrogate: 0xE9 on its own becomes U+DCE9, and Bytes turns U+DCE9 back into 0xE9.
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    // A null result means Python has already set an exception; error_already_set picks that one up
    // and carries it through the C++ frames.
    if (!text) throw py::error_already_set();
    // The decoder returns a new reference, so it is stolen here; borrowing it would leak one
    // string per read.
    return py::reinterpret_steal<py::str>(text);
}

std::string Bytes(const py::str& text)
{
    // Only the surrogates U+DC80 to U+DCFF stand for raw bytes. Another lone surrogate, such as
    // U+D800, cannot be encoded, so the assignment raises UnicodeEncodeError and the field keeps
    // its old value.
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (!bytes) throw py::error_already_set();
    // The temporary bytes object owns the new reference, and the std::string copies its contents
    // before that reference is dropped at the end of the statement.
    return std::string(py::reinterpret_steal<py::bytes>(bytes));
}

// The fields of a record, registered once for attribute access, repr and
// to_dict alike.
template <class T>
class Record {
public:
    // Registers the class in the module straight away, with a default and a copying constructor.
    // Fields are added afterwards through Field and List, and Finish closes the registration. The
    // name pointer must match the one given to Finish, or repr shows a different type name.
    Record(py::module_& m, const char* name, const char* doc)
        : m_Class(m, name, doc), m_Fields(std::make_shared<Fields>())
    {
        m_Class.def(py::init<>());
        m_Class.def(py::init<const T&>(), py::arg("other"));
    }

    // Adds one member to the class and to the getter list. Returning *this allows chaining, and
    // the order of the calls becomes the order of keys in to_dict and of entries in repr.
    template <class V>
    Record& Field(const char* name, V T::*member)
    {
        // Strings need their own property: def_readwrite would use pybind11's strict UTF-8
        // conversion, and merely reading a field with undecodable bytes would raise. The branch is
        // chosen at compile time, so Text and Bytes are never instantiated for a number.
        if constexpr (std::is_same_v<V, std::string>) {
            m_Class.def_property(
                name, [member](const T& t) { return Text(t.*member); },
                [member](T& t, const py::str& v) { t.*member = Bytes(v); });
            // The getter list uses the same Text conversion, so to_dict and repr also work on
            // strings that are not UTF-8.
            m_Fields->emplace_back(name, [member](const T& t) { return py::object(Text(t.*member)); });
        } else {
            m_Class.def_readwrite(name, member);
            m_Fields->emplace_back(name, [member](const T& t) { return py::cast(t.*member); });
        }
        return *this;
    }

    // A list member: read as a Python list (a copy), assigned as a whole.
    template <class E>
    Record& List(const char* name, std::vector<E> T::*member)
    {
        // The getter lambda returns the vector by value, so Python gets new objects. Appending to
        // formula.m_Items changes only that temporary list; to alter the record, take the list,
        // change it and assign it back.
        m_Class.def_property(
            name, [member](const T& t) { return t.*member; },
            [member](T& t, const std::vector<E>& v) { t.*member = v; });
        // For to_dict and repr the elements are turned into dicts, not record objects, which makes
        // the result plain nested data. An empty vector gives an empty list.
        m_Fields->emplace_back(name, [member](const T& t) {
            py::list items;
            // The to_dict method is looked up when the getter runs, not at registration. The
            // element type must therefore have been registered through its own Finish by the time
            // someone calls to_dict or repr on the container.
            for (const E& e : t.*member) items.append(py::cast(e).attr("to_dict")());
            return py::object(items);
        });
        return *this;
    }

    // Adds the methods built from the getter list and returns the class for further chaining. The
    // reference points into this Record, so it may be used only while the Record lives; the blocks
    // in BindRecords keep both in one scope.
    py::class_<T>& Finish(const char* pythonName)
    {
        // The closures hold their own share of the list. The Record is gone once its block in
        // BindRecords ends, while Python calls these methods much later, so capturing this would
        // dangle.
        auto fields = m_Fields;
        m_Class.def("to_dict", [fields](const T& t) {
            py::dict d;
            for (const auto& [name, get] : *fields) d[name] = get(t);
            return d;
        });
        // The closure keeps the bare name pointer, as the list does with field names. Both must
        // outlive the module, which string literals do; a temporary string's c_str() would not.
        m_Class.def("__repr__", [fields, pythonName](const T& t) {
            std::string text(pythonName);
            text += '(';
            bool first = true;
            // Joins name=repr(value) pairs. A RecipeFormula with name W, formulation M1 and no
            // items prints RecipeFormula(m_ResultName='W', m_Formulation='M1', m_Items=[]). The
            // first flag keeps the comma away from the opening bracket.
            for (const auto& [name, get] : *fields) {
                if (!first) text += ", ";
                text += name;
                text += '=';
                text += std::string(py::repr(get(t)));
                first = false;
            }
            text += ')';
            return text;
        });
        // Copying goes through the C++ copy constructor, which duplicates vector members too. A
        // plain copy.copy therefore shares no list with its source and is as independent as a deep
        // copy.
        m_Class.def("__copy__", [](const T& t) { return T(t); });
        // Python passes its memo dict to this method. It has to be accepted for the call to match,
        // but it is not consulted or filled.
        m_Class.def("__deepcopy__", [](const T& t, py::dict) { return T(t); });
        return m_Class;
    }

private:
    using Fields = std::vector<std::pair<const char*, std::function<py::object(const T&)>>>;
    // Finish hands out a reference to this handle.
    py::class_<T> m_Class;
    // Shared with the to_dict and repr closures, which keep the list alive after this object is
    // destroyed.
    std::shared_ptr<Fields> m_Fields;
};

template <class T>
const recipe::FieldMember<T>& MemberOf(const recipe::RecipeField& field)
{
    if constexpr (std::is_same_v<T, CRecipeModel>)
        return field.model;
    else
        return field.marker;
}

// A recipe record's fields in the recipe file's order, from the recipe-field
// catalogue; `extra` adds a field without a key after the member `after`.
template <class T>
void KeyedFields(Record<T>& r, recipe::KeyGroup group, std::string_view after = {},
                 const std::function<void()>& extra = {})
{
    for (const recipe::RecipeField& field : recipe::RecipeFields(group)) {
        const recipe::FieldMember<T>& member = MemberOf<T>(field);
        // The catalogue's member names are literals, so they end in a NUL.
        if (member.integer)
            r.Field(field.member.data(), member.integer);
        else
            r.Field(field.member.data(), member.real);
        if (!after.empty() && field.member == after) extra();
    }
}

// Kept outside Record because not every record type gets a Reset in Python: LineData and
// CircleData are finished without it. It returns the same class object, so more definitions can
// follow.
template <class T>
py::class_<T>& WithReset(py::class_<T>& c)
{
    return c.def("Reset", &T::Reset);
}

}  // namespace

void BindRecords(py::module_& m)
{
    {
        Record<CRecipeModel> r(m, "RecipeModel", "One template-matching model.");
        // m_Reserved has no key: it stays where the record declares it.
        KeyedFields(r, recipe::KeyGroup::Model, "m_ScoreStop",
                    [&r] { r.Field("m_Reserved", &CRecipeModel::m_Reserved); });
        WithReset(r.Finish("RecipeModel"));
    }
    {
        Record<CRecipeMarker> r(m, "RecipeMarker", "One measurement in a rectangular region of interest.");
        KeyedFields(r, recipe::KeyGroup::Marker);
        WithReset(r.Finish("RecipeMarker"));
    }
    {
        Record<CResultModel> r(m, "ResultModel", "Outcome of one model, in pixels of the source image.");
        r.Field("m_Status", &CResultModel::m_Status)
            .Field("m_Score", &CResultModel::m_Score)
            .Field("m_CenterX", &CResultModel::m_CenterX)
            .Field("m_CenterY", &CResultModel::m_CenterY)
            .Field("m_Left", &CResultModel::m_Left)
            .Field("m_Top", &CResultModel::m_Top)
            .Field("m_Right", &CResultModel::m_Right)
            .Field("m_Bottom", &CResultModel::m_Bottom)
            .Field("m_Angle", &CResultModel::m_Angle);
        WithReset(r.Finish("ResultModel"))
            .def("GetWidth", &CResultModel::GetWidth)
            .def("GetHeight", &CResultModel::GetHeight);
    }
    {
        Record<CResultMarker> r(m, "ResultMarker", "Outcome of one marker, in pixels of the measured image.");
        r.Field("m_Status", &CResultMarker::m_Status)
            .Field("m_MeasureType", &CResultMarker::m_MeasureType)
            .Field("m_Direction", &CResultMarker::m_Direction)
            .Field("m_Reserved", &CResultMarker::m_Reserved)
            .Field("m_CenterX", &CResultMarker::m_CenterX)
            .Field("m_CenterY", &CResultMarker::m_CenterY)
            .Field("m_Length", &CResultMarker::m_Length)
            .Field("m_FirstX", &CResultMarker::m_FirstX)
            .Field("m_FirstY", &CResultMarker::m_FirstY)
            .Field("m_SecondX", &CResultMarker::m_SecondX)
            .Field("m_SecondY", &CResultMarker::m_SecondY);
        WithReset(r.Finish("ResultMarker"));
    }
    {
        Record<CResultModelNote> r(m, "ResultModelNote",
                                   "Beside a model result: why it was not found, whether the sub-pixel centre was "
                                   "made (-1 not asked, 0 declined, 1 made) and why not.");
        r.Field("m_Reason", &CResultModelNote::m_Reason)
            .Field("m_Subpixel", &CResultModelNote::m_Subpixel)
            .Field("m_SubpixelReason", &CResultModelNote::m_SubpixelReason);
        r.Finish("ResultModelNote");
    }
    {
        Record<CResultMarkerNote> r(m, "ResultMarkerNote",
                                    "Beside a marker result: why it failed, or a refined contour's residual (px) and "
                                    "points used and rejected.");
        r.Field("m_Reason", &CResultMarkerNote::m_Reason)
            .Field("m_Refined", &CResultMarkerNote::m_Refined)
            .Field("m_Residual", &CResultMarkerNote::m_Residual)
            .Field("m_PointsUsed", &CResultMarkerNote::m_PointsUsed)
            .Field("m_PointsRejected", &CResultMarkerNote::m_PointsRejected);
        r.Finish("ResultMarkerNote");
    }
    {
        Record<CFormulaItem> r(m, "FormulaItem", "One operand of a formula's item form.");
        r.Field("m_ValueType", &CFormulaItem::m_ValueType)
            .Field("m_Operator", &CFormulaItem::m_Operator)
            .Field("m_Value", &CFormulaItem::m_Value)
            .Field("m_MarkerIndex", &CFormulaItem::m_MarkerIndex);
        WithReset(r.Finish("FormulaItem"));
    }
    {
        Record<CRecipeFormula> r(m, "RecipeFormula", "One formula: result name, formulation, item form.");
        r.Field("m_ResultName", &CRecipeFormula::m_ResultName)
            .Field("m_Formulation", &CRecipeFormula::m_Formulation)
            .List("m_Items", &CRecipeFormula::m_Items);
        WithReset(r.Finish("RecipeFormula"))
            .def(py::init([](const std::string& name, const std::string& formulation) {
                     CRecipeFormula f;
                     f.m_ResultName = name;
                     f.m_Formulation = formulation;
                     return f;
                 }),
                 py::arg("name"), py::arg("formulation"))
            .def("GetItemCount", &CRecipeFormula::GetItemCount)
            .def("SetItemCount", &CRecipeFormula::SetItemCount, py::arg("count"))
            .def(
                "GetItem",
                [](const CRecipeFormula& f, int index) -> py::object {
                    const CFormulaItem* item = f.GetItem(index);
                    return item ? py::cast(*item) : py::none();
                },
                py::arg("index"))
            .def("SetItem", &CRecipeFormula::SetItem, py::arg("index"), py::arg("item"))
            .def("AddItem", &CRecipeFormula::AddItem, py::arg("item"))
            .def("CalculateFormula", &CRecipeFormula::CalculateFormula)
            .def_static("GetRecipeFormula", &CRecipeFormula::GetRecipeFormula, py::arg("text"), py::arg("formula"))
            .def_static("SetFormulaString", &CRecipeFormula::SetFormulaString, py::arg("formula"));
    }
    {
        Record<CResultFormula> r(m, "ResultFormula", "Outcome of one formula.");
        r.Field("m_Status", &CResultFormula::m_Status)
            .Field("m_ResultName", &CResultFormula::m_ResultName)
            .Field("m_Value", &CResultFormula::m_Value);
        WithReset(r.Finish("ResultFormula"));
    }
    {
        Record<CEdgeResult> r(m, "EdgeResult", "One edge on a profile; positions in samples.");
        r.Field("m_Selected", &CEdgeResult::m_Selected)
            .Field("m_Index", &CEdgeResult::m_Index)
            .Field("m_Polarity", &CEdgeResult::m_Polarity)
            .Field("m_PeakIndex", &CEdgeResult::m_PeakIndex)
            .Field("m_PeakValue", &CEdgeResult::m_PeakValue)
            .Field("m_FirstIndex", &CEdgeResult::m_FirstIndex)
            .Field("m_LastIndex", &CEdgeResult::m_LastIndex)
            .Field("m_Position", &CEdgeResult::m_Position)
            .Field("m_Strength", &CEdgeResult::m_Strength);
        WithReset(r.Finish("EdgeResult"));
    }
    {
        Record<CLineData> r(m, "LineData", "A line segment.");
        r.Field("m_FirstX", &CLineData::m_FirstX)
            .Field("m_FirstY", &CLineData::m_FirstY)
            .Field("m_SecondX", &CLineData::m_SecondX)
            .Field("m_SecondY", &CLineData::m_SecondY)
            .Field("m_Length", &CLineData::m_Length);
        r.Finish("LineData").def(py::init<double, double, double, double, double>(), py::arg("first_x"),
                                 py::arg("first_y"), py::arg("second_x"), py::arg("second_y"),
                                 py::arg("unused") = 0.0);
    }
    {
        Record<CCircleData> r(m, "CircleData", "A circle.");
        r.Field("m_CenterX", &CCircleData::m_CenterX)
            .Field("m_CenterY", &CCircleData::m_CenterY)
            .Field("m_Radius", &CCircleData::m_Radius);
        r.Finish("CircleData");
    }
    {
        py::class_<CPixelRegion>(m, "PixelRegion", "One 8-connected region and its pixels.")
            .def(py::init<>())
            .def_readwrite("m_MinX", &CPixelRegion::m_MinX)
            .def_readwrite("m_MinY", &CPixelRegion::m_MinY)
            .def_readwrite("m_MaxX", &CPixelRegion::m_MaxX)
            .def_readwrite("m_MaxY", &CPixelRegion::m_MaxY)
            .def_property_readonly(
                "points",
                [](const CPixelRegion& r) {
                    py::array_t<int> points({static_cast<py::ssize_t>(r.m_Points.size()), py::ssize_t{2}});
                    auto p = points.mutable_unchecked<2>();
                    for (std::size_t i = 0; i < r.m_Points.size(); ++i) {
                        p(static_cast<py::ssize_t>(i), 0) = r.m_Points[i].x;
                        p(static_cast<py::ssize_t>(i), 1) = r.m_Points[i].y;
                    }
                    return points;
                },
                "The pixels in traversal order, an N x 2 array of (x, y).")
            .def("GetExtent", &CPixelRegion::GetExtent)
            .def("__len__", [](const CPixelRegion& r) { return r.m_Points.size(); })
            .def("__repr__", [](const CPixelRegion& r) {
                return "PixelRegion(m_MinX=" + std::to_string(r.m_MinX) + ", m_MinY=" + std::to_string(r.m_MinY) +
                       ", m_MaxX=" + std::to_string(r.m_MaxX) + ", m_MaxY=" + std::to_string(r.m_MaxY) +
                       ", points=" + std::to_string(r.m_Points.size()) + ")";
            });
    }
    {
        Record<CRecipeTriangle> r(m, "RecipeTriangle", "An inspection recipe: models, markers, formulas.");
        r.List("m_RecipeModel", &CRecipeTriangle::m_RecipeModel)
            .List("m_RecipeMarker", &CRecipeTriangle::m_RecipeMarker)
            .List("m_RecipeFormula", &CRecipeTriangle::m_RecipeFormula);
        auto& c = WithReset(r.Finish("RecipeTriangle"));
        c.def_static(
             "load",
             [](const std::filesystem::path& path) {
                 CRecipeTriangle recipe;
                 if (!recipe.ReadRecipe(path.string()))
                     throw py::value_error("RecipeTriangle.load: cannot read " + path.string() +
                                           " (missing, unreadable, or a count above 100000)");
                 return recipe;
             },
             py::arg("path"))
            .def(
                "save",
                [](const CRecipeTriangle& recipe, const std::filesystem::path& path) {
                    if (!recipe.WriteRecipe(path.string()))
                        throw py::value_error("RecipeTriangle.save: cannot write " + path.string() +
                                              " (unwritable, or a text holding a line break or NUL)");
                },
                py::arg("path"))
            .def("ReadRecipe", &CRecipeTriangle::ReadRecipe, py::arg("path"))
            .def("WriteRecipe", &CRecipeTriangle::WriteRecipe, py::arg("path"))
            .def("GetRecipeModelCount", &CRecipeTriangle::GetRecipeModelCount)
            .def("GetRecipeMarkerCount", &CRecipeTriangle::GetRecipeMarkerCount)
            .def("GetRecipeFormulaCount", &CRecipeTriangle::GetRecipeFormulaCount)
            .def("AddRecipeModel", &CRecipeTriangle::AddRecipeModel, py::arg("model"))
            .def("AddRecipeMarker", &CRecipeTriangle::AddRecipeMarker, py::arg("marker"))
            .def("AddRecipeFormula", &CRecipeTriangle::AddRecipeFormula, py::arg("formula"))
            .def("DelRecipeModel", &CRecipeTriangle::DelRecipeModel, py::arg("index"))
            .def("DelRecipeMarker", &CRecipeTriangle::DelRecipeMarker, py::arg("index"))
            .def("DelRecipeFormula", &CRecipeTriangle::DelRecipeFormula, py::arg("index"))
            .def("ResetRecipeModel", &CRecipeTriangle::ResetRecipeModel)
            .def("ResetRecipeMarker", &CRecipeTriangle::ResetRecipeMarker)
            .def("ResetRecipeFormula", &CRecipeTriangle::ResetRecipeFormula);
    }
    {
        Record<CResultTriangle> r(m, "ResultTriangle", "Results of one run; entry i belongs to recipe entry i.");
        r.List("m_ResultModel", &CResultTriangle::m_ResultModel)
            .List("m_ResultMarker", &CResultTriangle::m_ResultMarker)
            .List("m_ResultFormula", &CResultTriangle::m_ResultFormula);
        WithReset(r.Finish("ResultTriangle"))
            .def("GetResultModelCount", &CResultTriangle::GetResultModelCount)
            .def("GetResultMarkerCount", &CResultTriangle::GetResultMarkerCount)
            .def("GetResultFormulaCount", &CResultTriangle::GetResultFormulaCount);
    }
    {
        Record<CRecipeInfo> r(m, "RecipeInfo", "One entry of a station's recipe list.");
        r.Field("m_RecipeName", &CRecipeInfo::m_RecipeName)
            .Field("m_RecipeFile", &CRecipeInfo::m_RecipeFile)
            .Field("m_ModelFile", &CRecipeInfo::m_ModelFile)
            .Field("m_Reserved", &CRecipeInfo::m_Reserved);
        WithReset(r.Finish("RecipeInfo"));
    }
    py::class_<CRecipeManager>(m, "RecipeManager",
                               "A station's recipe list with its recipes; files lie in the recipe folder "
                               "($EDGETRIANGLE_RECIPE_DIR).")
        .def(py::init<>())
        .def(py::init<const std::string&>(), py::arg("list_path"))
        .def_property(
            "m_RecipeInfo", [](const CRecipeManager& r) { return r.m_RecipeInfo; },
            [](CRecipeManager& r, const std::vector<CRecipeInfo>& v) { r.m_RecipeInfo = v; })
        .def_property(
            "m_RecipeTriangle", [](const CRecipeManager& r) { return r.m_RecipeTriangle; },
            [](CRecipeManager& r, const std::vector<CRecipeTriangle>& v) { r.m_RecipeTriangle = v; })
        .def("Reset", &CRecipeManager::Reset)
        .def("GetRecipeInfoCount", &CRecipeManager::GetRecipeInfoCount)
        .def("GetRecipeTriangleCount", &CRecipeManager::GetRecipeTriangleCount)
        .def("AddRecipe", &CRecipeManager::AddRecipe, py::arg("info"), py::arg("recipe"))
        .def("DeleteRecipe", &CRecipeManager::DeleteRecipe, py::arg("index"))
        .def("ReadRecipeInfo", &CRecipeManager::ReadRecipeInfo, py::arg("list_path"))
        .def("WriteRecipeInfo", &CRecipeManager::WriteRecipeInfo, py::arg("list_path"));
}

}  // namespace edgetriangle::python
