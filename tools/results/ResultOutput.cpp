#include "ResultOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PartPlacement.h"
#include "StatusText.h"

namespace edgetriangle::tool {
namespace {

using Json = nlohmann::ordered_json;

// A recipe entry with its result; entries of a stage that did not run have
// no result and status 0.
template <class Recipe, class Result>
struct Entry {
    std::size_t number;  // from 1
    const Recipe* recipe;
    const Result* result;
    int Status() const { return result ? result->m_Status : 0; }
    bool Done() const { return result && result->m_Status == status::kSuccess; }
};

template <class Recipe, class Result>
std::vector<Entry<Recipe, Result>> Entries(const std::vector<Recipe>& recipe, const std::vector<Result>& results)
{
    std::vector<Entry<Recipe, Result>> entries;
    const std::size_t count = std::max(recipe.size(), results.size());
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back({i + 1, i < recipe.size() ? &recipe[i] : nullptr, i < results.size() ? &results[i] : nullptr});
    return entries;
}

using ModelEntry = Entry<CRecipeModel, CResultModel>;
using MarkerEntry = Entry<CRecipeMarker, CResultMarker>;
using FormulaEntry = Entry<CRecipeFormula, CResultFormula>;

// A model that was not found may still report its best match (a score
// below the threshold at the final level); one that failed earlier keeps an
// all-zero record, which says nothing.
bool HasPosition(const ModelEntry& e)
{
    if (!e.result) return false;
    const CResultModel& m = *e.result;
    return m.m_Status == status::kSuccess || m.m_Score != 0 || m.m_CenterX != 0 || m.m_CenterY != 0 || m.m_Right > m.m_Left;
}

int MeasureType(const MarkerEntry& e) { return e.recipe ? e.recipe->m_MeasureType : e.result->m_MeasureType; }

std::string FormulaName(const FormulaEntry& e)
{
    return e.result ? e.result->m_ResultName : e.recipe->m_ResultName;
}

// The quantity a marker is about: a line's length, a circle's radius, an
// ellipse's major axis.
double MarkerValue(int type, const CResultMarker& m) { return type == measure::kEllipse ? m.m_FirstX : m.m_Length; }

std::string Fixed(double value, int decimals = 3)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string Point(double x, double y) { return Fixed(x) + " " + Fixed(y); }

// One coordinate (0: x, 1: y) of a model-frame point placed in the source.
double Placed(const PartPlacement& placement, double x, double y, int axis)
{
    double sx = 0, sy = 0;
    placement.Place(x, y, sx, sy);
    return axis == 0 ? sx : sy;
}

std::string Status(Stage stage, int code) { return std::to_string(code) + " " + StatusText(stage, code); }

// Names come from recipe files: keep control bytes off the terminal.
std::string Printable(const std::string& text)
{
    std::string printable = text;
    for (char& c : printable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return printable;
}

std::string Pad(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// A table line without the padding of empty trailing columns.
void Emit(std::ostream& out, std::string line)
{
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
}

Json JsonPoint(double x, double y) { return {{"x", x}, {"y", y}}; }

std::string CsvText(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

constexpr int kPixelColumns = 23;
constexpr int kCsvColumns = kPixelColumns + 9;

// One CSV row, filled by column name so that the order lives in one place.
class CsvRow {
public:
    explicit CsvRow(bool plane = false) : m_Count(plane ? kCsvColumns : kPixelColumns) {}
    void Set(const char* column, const std::string& value)
    {
        for (int i = 0; i < kCsvColumns; ++i)
            if (std::string(kNames[i]) == column) m_Cells[i] = value;
    }
    void Set(const char* column, double value) { Set(column, CsvNumber(value)); }
    void Set(const char* column, int value) { Set(column, std::to_string(value)); }
    void Write(std::ostream& out) const
    {
        for (int i = 0; i < m_Count; ++i) out << (i ? "," : "") << m_Cells[i];
        out << "\n";
    }
    static void Header(std::ostream& out, bool plane)
    {
        for (int i = 0; i < (plane ? kCsvColumns : kPixelColumns); ++i) out << (i ? "," : "") << kNames[i];
        out << "\n";
    }

private:
    static constexpr const char* kNames[kCsvColumns] = {
        "source",          "record",          "index",           "type",           "name",
        "status",          "status_text",     "value",           "score",          "minor_axis",
        "angle",           "center_x",        "center_y",        "first_x",        "first_y",
        "second_x",        "second_y",        "source_center_x", "source_center_y", "source_first_x",
        "source_first_y",  "source_second_x", "source_second_y", "value_mm",       "minor_axis_mm",
        "angle_mm",        "center_x_mm",     "center_y_mm",     "first_x_mm",     "first_y_mm",
        "second_x_mm",     "second_y_mm"};
    int m_Count;
    std::string m_Cells[kCsvColumns];
};

const PlaneMarker* PlaneOf(const Inspection& inspection, std::size_t number)
{
    if (!inspection.plane || number == 0 || number > inspection.plane->markers.size()) return nullptr;
    return &inspection.plane->markers[number - 1];
}

const CResultFormula* PlaneFormulaOf(const Inspection& inspection, std::size_t number)
{
    if (!inspection.plane || number == 0 || number > inspection.plane->formulas.size()) return nullptr;
    return &inspection.plane->formulas[number - 1];
}

// The plane line of a marker in the table, in the calibration's unit.
std::string PlaneText(int type, const PlaneMarker& p)
{
    if (!p.measured) return "mm      none: " + p.reason;
    if (type == measure::kLine)
        return Pad("length " + Fixed(p.length, 4) + " mm", 30) + "plane   " + Pad(Point(p.centreX, p.centreY), 20) +
               Pad(Point(p.firstX, p.firstY), 20) + Point(p.secondX, p.secondY);
    if (type == measure::kCircle) return Pad("radius " + Fixed(p.radius, 4) + " mm", 30) + "plane   " + Point(p.centreX, p.centreY);
    return Pad("axes " + Fixed(p.major, 4) + " x " + Fixed(p.minor, 4) + " mm", 30) + "plane   " +
           Pad(Point(p.centreX, p.centreY), 20) + "angle " + Fixed(p.angle) + " deg";
}

Json PlaneJson(int type, const PlaneMarker& p)
{
    if (!p.measured) return nullptr;
    if (type == measure::kLine)
        return {{"first", {p.firstX, p.firstY}}, {"second", {p.secondX, p.secondY}}, {"length", p.length}};
    if (type == measure::kCircle) return {{"centre", {p.centreX, p.centreY}}, {"radius", p.radius}};
    return {{"centre", {p.centreX, p.centreY}}, {"axes", {p.major, p.minor}}, {"angle", p.angle}};
}

}  // namespace

namespace {

template <class Note>
const Note* NoteOf(const std::vector<Note>& notes, std::size_t number)
{
    return number >= 1 && number <= notes.size() ? &notes[number - 1] : nullptr;
}

std::string ReasonOf(const CResultModelNote* note) { return note ? note->m_Reason : std::string(); }
std::string ReasonOf(const CResultMarkerNote* note) { return note ? note->m_Reason : std::string(); }

nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

void WriteTable(std::ostream& out, const CRecipeTriangle& recipe, const Inspection& inspection)
{
    out << "source " << Printable(inspection.source) << "\n";
    if (!inspection.error.empty()) {
        out << "  " << inspection.error << "\n";
        return;
    }
    const CResultTriangle& r = inspection.results;
    out << "result " << Status(Stage::Run, inspection.code) << "\n";
    if (!inspection.overlayError.empty()) out << "overlay " << inspection.overlayError << "\n";
    char line[512];

    out << "\nmodels (source frame)\n";
    out << "  #  status                         score    centre              rectangle (left top right bottom)\n";
    for (const ModelEntry& e : Entries(recipe.m_RecipeModel, r.m_ResultModel)) {
        const CResultModelNote* note = NoteOf(inspection.modelNotes, e.number);
        if (!HasPosition(e)) {
            std::snprintf(line, sizeof line, "  %-2zu %s\n", e.number, Status(Stage::Model, e.Status()).c_str());
            out << line;
            if (!ReasonOf(note).empty()) Emit(out, "     " + Printable(note->m_Reason));
            continue;
        }
        const CResultModel& m = *e.result;
        const bool subpixel = e.recipe && e.recipe->m_TypeSubpixel == 1;
        const bool declined = subpixel && note && note->m_Subpixel == 0;
        const std::string angle =
            e.recipe && e.recipe->m_AngleRange != 0.0 ? "  angle " + Fixed(m.m_Angle, 4) + " deg" : "";
        std::snprintf(line, sizeof line, "  %-2zu %-30s %7.4f  %-18s  %d %d %d %d%s%s\n", e.number,
                      Status(Stage::Model, m.m_Status).c_str(), m.m_Score, Point(m.m_CenterX, m.m_CenterY).c_str(),
                      m.m_Left, m.m_Top, m.m_Right, m.m_Bottom, angle.c_str(),
                      declined ? "  (whole-pixel centre)" : subpixel ? "  (sub-pixel centre)" : "");
        out << line;
        if (declined) Emit(out, "     sub-pixel centre not made: " + Printable(note->m_SubpixelReason));
    }

    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    const PartPlacement placement = Placement(recipe, inspection);
    if (placement.turned && located)
        out << "\nmarkers (model frame: pixels of the model image; source frame: placed by the found pose, centre "
            << Point(placement.found.m_CenterX, placement.found.m_CenterY) << ", turned "
            << Fixed(placement.found.m_Angle, 4) << " deg)\n";
    else
        out << "\nmarkers (model frame: pixels of the model image; source frame: model frame + "
            << (located ? Point(ox, oy) + ", the found model's top-left" : std::string("?, the model was not found"))
            << ")\n";
    out << "  #  type     " << Pad("status", 34) << Pad("value", 30)
        << "frame   centre              first               second\n";
    for (const MarkerEntry& e : Entries(recipe.m_RecipeMarker, r.m_ResultMarker)) {
        const int type = MeasureType(e);
        const std::string head = "  " + Pad(std::to_string(e.number), 3) + Pad(MeasureTypeName(type), 9) +
                                 Pad(Status(Stage::Marker, e.Status()), 34);
        const CResultMarkerNote* note = NoteOf(inspection.markerNotes, e.number);
        if (!e.Done()) {
            Emit(out, head + Printable(ReasonOf(note)));
            continue;
        }
        const CResultMarker& m = *e.result;
        std::string value, second;
        if (type == measure::kLine) {
            value = "length " + Fixed(m.m_Length, 4);
        } else if (type == measure::kCircle) {
            value = "radius " + Fixed(m.m_Length, 4);
        } else {
            value = "axes " + Fixed(m.m_FirstX, 4) + " x " + Fixed(m.m_SecondX, 4);
            second = "angle " + Fixed(m.m_Length) + " deg";
        }
        if (type != measure::kLine && e.recipe && e.recipe->m_TypeContour == 1)
            (type == measure::kCircle ? value : second) += ", sub-pixel";
        auto points = [&](double dx, double dy, bool inSource) {
            auto at = [&](double x, double y) {
                if (placement.turned && inSource) return Point(Placed(placement, x, y, 0), Placed(placement, x, y, 1));
                return Point(x + dx, y + dy);
            };
            std::string text = Pad(at(m.m_CenterX, m.m_CenterY), 20);
            if (type == measure::kLine) text += Pad(at(m.m_FirstX, m.m_FirstY), 20) + at(m.m_SecondX, m.m_SecondY);
            return text;
        };
        Emit(out, head + Pad(value, 30) + "model   " + points(0, 0, false));
        if (located || !second.empty())
            Emit(out, std::string(head.size(), ' ') + Pad(second, 30) +
                          (located ? "source  " + points(ox, oy, true) : std::string()));
        if (note && note->m_Refined == 1) {
            char fit[128];
            std::snprintf(fit, sizeof fit, "fit: residual %.3f px, %d points used, %d rejected", note->m_Residual,
                          note->m_PointsUsed, note->m_PointsRejected);
            Emit(out, std::string(head.size(), ' ') + fit);
        }
        if (const PlaneMarker* p = PlaneOf(inspection, e.number)) Emit(out, std::string(head.size(), ' ') + PlaneText(type, *p));
    }

    out << "\nformulas\n";
    out << "  #  name                 status                         value\n";
    for (const FormulaEntry& e : Entries(recipe.m_RecipeFormula, r.m_ResultFormula)) {
        std::string plane;
        if (inspection.plane) {
            const CResultFormula* f = PlaneFormulaOf(inspection, e.number);
            plane = f && f->m_Status == status::kSuccess ? "  on the plane " + Fixed(f->m_Value, 6) : "  on the plane: none";
        }
        Emit(out, "  " + Pad(std::to_string(e.number), 3) + Pad(Printable(FormulaName(e)), 21) +
                      Pad(Status(Stage::Formula, e.Status()), 31) + (e.Done() ? Fixed(e.result->m_Value, 6) + plane : ""));
    }
}

nlohmann::ordered_json ToJson(const CRecipeTriangle& recipe, const Inspection& inspection)
{
    Json j;
    j["source"] = inspection.source;
    j["ok"] = inspection.ok();
    j["error"] = inspection.error.empty() ? Json(nullptr) : Json(inspection.error);
    j["overlay_error"] = inspection.overlayError.empty() ? Json(nullptr) : Json(inspection.overlayError);
    const bool ran = inspection.error.empty();
    j["code"] = ran ? Json(inspection.code) : Json(nullptr);
    j["code_text"] = ran ? Json(StatusText(Stage::Run, inspection.code)) : Json(nullptr);
    const CResultTriangle& r = inspection.results;
    double ox = 0, oy = 0;
    const bool located = ran && ModelOrigin(r, ox, oy);
    const PartPlacement placement = Placement(recipe, inspection);
    // Where the model frame's origin lies: with an angle range, placed by the pose.
    if (placement.turned && located) {
        ox = Placed(placement, 0, 0, 0);
        oy = Placed(placement, 0, 0, 1);
    }
    j["model_origin"] = located ? JsonPoint(ox, oy) : Json(nullptr);
    j["models"] = Json::array();
    j["markers"] = Json::array();
    j["formulas"] = Json::array();
    if (!ran) return j;

    for (const ModelEntry& e : Entries(recipe.m_RecipeModel, r.m_ResultModel)) {
        Json model = {{"index", e.number},
                      {"status", e.Status()},
                      {"status_text", StatusText(Stage::Model, e.Status())},
                      {"score", nullptr},
                      {"center", nullptr},
                      {"rect", nullptr}};
        if (HasPosition(e)) {
            const CResultModel& m = *e.result;
            model["score"] = m.m_Score;
            model["center"] = JsonPoint(m.m_CenterX, m.m_CenterY);
            model["rect"] = {{"left", m.m_Left}, {"top", m.m_Top}, {"right", m.m_Right}, {"bottom", m.m_Bottom}};
        }
        const CResultModelNote* note = NoteOf(inspection.modelNotes, e.number);
        model["reason"] = TextOrNull(ReasonOf(note));
        if (e.recipe && e.recipe->m_TypeSubpixel != 0) {
            model["subpixel"] = e.recipe->m_TypeSubpixel;
            // Whether the centre was refined, and why not when it was not.
            model["subpixel_made"] = note && note->m_Subpixel == 1;
            model["subpixel_reason"] = TextOrNull(note && note->m_Subpixel == 0 ? note->m_SubpixelReason : "");
        }
        if (e.recipe && e.recipe->m_AngleRange != 0.0) {
            model["angle_range"] = e.recipe->m_AngleRange;
            model["angle"] = HasPosition(e) ? Json(e.result->m_Angle) : Json(nullptr);
            // What a page needs to draw the turned model rectangle.
            model["size"] = {{"width", inspection.modelWidth}, {"height", inspection.modelHeight}};
        }
        j["models"].push_back(model);
    }

    for (const MarkerEntry& e : Entries(recipe.m_RecipeMarker, r.m_ResultMarker)) {
        const int type = MeasureType(e);
        const bool done = e.Done();
        const CResultMarker m = done ? *e.result : CResultMarker();
        Json marker = {{"index", e.number},
                       {"type", MeasureTypeName(type)},
                       {"status", e.Status()},
                       {"status_text", StatusText(Stage::Marker, e.Status())},
                       {"value", done ? Json(MarkerValue(type, m)) : Json(nullptr)}};
        auto frame = [&](double dx, double dy, bool inSource) {
            auto at = [&](double x, double y) {
                if (placement.turned && inSource)
                    return JsonPoint(Placed(placement, x, y, 0), Placed(placement, x, y, 1));
                return JsonPoint(x + dx, y + dy);
            };
            Json points = {{"center", at(m.m_CenterX, m.m_CenterY)}};
            if (type == measure::kLine) {
                points["first"] = at(m.m_FirstX, m.m_FirstY);
                points["second"] = at(m.m_SecondX, m.m_SecondY);
            }
            return points;
        };
        if (type == measure::kLine) {
            marker["length"] = done ? Json(m.m_Length) : Json(nullptr);
            marker["direction"] = e.recipe ? e.recipe->m_EdgeDirection : m.m_Direction;
        } else if (type == measure::kCircle) {
            marker["radius"] = done ? Json(m.m_Length) : Json(nullptr);
        } else if (type == measure::kEllipse) {
            marker["axes"] = done ? Json{{"major", m.m_FirstX}, {"minor", m.m_SecondX}} : Json(nullptr);
            marker["angle"] = done ? Json(m.m_Length) : Json(nullptr);
        }
        const CResultMarkerNote* note = NoteOf(inspection.markerNotes, e.number);
        marker["reason"] = TextOrNull(ReasonOf(note));
        if (type != measure::kLine && e.recipe && e.recipe->m_TypeContour != 0) {
            marker["contour"] = e.recipe->m_TypeContour;
            const bool fitted = done && note && note->m_Refined == 1;
            marker["residual"] = fitted ? Json(note->m_Residual) : Json(nullptr);
            marker["points_used"] = fitted ? Json(note->m_PointsUsed) : Json(nullptr);
            marker["points_rejected"] = fitted ? Json(note->m_PointsRejected) : Json(nullptr);
        }
        marker["model_frame"] = done ? frame(0, 0, false) : Json(nullptr);
        marker["source_frame"] = done && located ? frame(ox, oy, true) : Json(nullptr);
        if (inspection.plane) {
            const PlaneMarker* p = PlaneOf(inspection, e.number);
            marker["mm"] = p ? PlaneJson(type, *p) : Json(nullptr);
            if (p && !p->measured && !p->reason.empty()) marker["mm_reason"] = p->reason;
        }
        j["markers"].push_back(marker);
    }

    for (const FormulaEntry& e : Entries(recipe.m_RecipeFormula, r.m_ResultFormula)) {
        Json formula = {{"index", e.number},
                        {"name", FormulaName(e)},
                        {"status", e.Status()},
                        {"status_text", StatusText(Stage::Formula, e.Status())},
                        {"value", e.Done() ? Json(e.result->m_Value) : Json(nullptr)}};
        if (inspection.plane) {
            const CResultFormula* f = PlaneFormulaOf(inspection, e.number);
            formula["value_mm"] = f && f->m_Status == status::kSuccess ? Json(f->m_Value) : Json(nullptr);
        }
        j["formulas"].push_back(formula);
    }
    return j;
}

std::string JsonLine(const nlohmann::ordered_json& json)
{
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void WriteCsvHeader(std::ostream& out, bool plane) { CsvRow::Header(out, plane); }

void WriteCsvRows(std::ostream& out, const CRecipeTriangle& recipe, const Inspection& inspection, bool plane)
{
    const std::string source = CsvText(inspection.source);
    if (!inspection.error.empty()) {
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("error"));
        row.Set("status_text", CsvText(inspection.error));
        row.Write(out);
        return;
    }
    const CResultTriangle& r = inspection.results;
    {
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("run"));
        row.Set("status", inspection.code);
        row.Set("status_text", CsvText(StatusText(Stage::Run, inspection.code)));
        row.Write(out);
    }
    if (!inspection.overlayError.empty()) {
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("overlay"));
        row.Set("status_text", CsvText(inspection.overlayError));
        row.Write(out);
    }
    for (const ModelEntry& e : Entries(recipe.m_RecipeModel, r.m_ResultModel)) {
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("model"));
        row.Set("index", static_cast<int>(e.number));
        row.Set("status", e.Status());
        row.Set("status_text", CsvText(StatusText(Stage::Model, e.Status())));
        if (HasPosition(e)) {
            row.Set("score", e.result->m_Score);
            row.Set("source_center_x", e.result->m_CenterX);
            row.Set("source_center_y", e.result->m_CenterY);
            if (e.recipe && e.recipe->m_AngleRange != 0.0) row.Set("angle", e.result->m_Angle);
        }
        row.Write(out);
    }
    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    const PartPlacement placement = Placement(recipe, inspection);
    auto sourceX = [&](double x, double y) { return placement.turned ? Placed(placement, x, y, 0) : x + ox; };
    auto sourceY = [&](double x, double y) { return placement.turned ? Placed(placement, x, y, 1) : y + oy; };
    for (const MarkerEntry& e : Entries(recipe.m_RecipeMarker, r.m_ResultMarker)) {
        const int type = MeasureType(e);
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("marker"));
        row.Set("index", static_cast<int>(e.number));
        row.Set("type", std::string(MeasureTypeName(type)));
        row.Set("status", e.Status());
        row.Set("status_text", CsvText(StatusText(Stage::Marker, e.Status())));
        if (e.Done()) {
            const CResultMarker& m = *e.result;
            row.Set("value", MarkerValue(type, m));
            if (type == measure::kEllipse) {
                row.Set("minor_axis", m.m_SecondX);
                row.Set("angle", m.m_Length);
            }
            row.Set("center_x", m.m_CenterX);
            row.Set("center_y", m.m_CenterY);
            if (type == measure::kLine) {
                row.Set("first_x", m.m_FirstX);
                row.Set("first_y", m.m_FirstY);
                row.Set("second_x", m.m_SecondX);
                row.Set("second_y", m.m_SecondY);
            }
            if (located) {
                row.Set("source_center_x", sourceX(m.m_CenterX, m.m_CenterY));
                row.Set("source_center_y", sourceY(m.m_CenterX, m.m_CenterY));
                if (type == measure::kLine) {
                    row.Set("source_first_x", sourceX(m.m_FirstX, m.m_FirstY));
                    row.Set("source_first_y", sourceY(m.m_FirstX, m.m_FirstY));
                    row.Set("source_second_x", sourceX(m.m_SecondX, m.m_SecondY));
                    row.Set("source_second_y", sourceY(m.m_SecondX, m.m_SecondY));
                }
            }
        }
        if (const PlaneMarker* p = PlaneOf(inspection, e.number); p && p->measured) {
            row.Set("value_mm", type == measure::kLine ? p->length : type == measure::kCircle ? p->radius : p->major);
            if (type == measure::kEllipse) {
                row.Set("minor_axis_mm", p->minor);
                row.Set("angle_mm", p->angle);
            }
            row.Set("center_x_mm", p->centreX);
            row.Set("center_y_mm", p->centreY);
            if (type == measure::kLine) {
                row.Set("first_x_mm", p->firstX);
                row.Set("first_y_mm", p->firstY);
                row.Set("second_x_mm", p->secondX);
                row.Set("second_y_mm", p->secondY);
            }
        }
        row.Write(out);
    }
    for (const FormulaEntry& e : Entries(recipe.m_RecipeFormula, r.m_ResultFormula)) {
        CsvRow row(plane);
        row.Set("source", source);
        row.Set("record", std::string("formula"));
        row.Set("index", static_cast<int>(e.number));
        row.Set("name", CsvText(FormulaName(e)));
        row.Set("status", e.Status());
        row.Set("status_text", CsvText(StatusText(Stage::Formula, e.Status())));
        if (e.Done()) row.Set("value", e.result->m_Value);
        if (const CResultFormula* f = PlaneFormulaOf(inspection, e.number); f && f->m_Status == status::kSuccess)
            row.Set("value_mm", f->m_Value);
        row.Write(out);
    }
}

}  // namespace edgetriangle::tool
