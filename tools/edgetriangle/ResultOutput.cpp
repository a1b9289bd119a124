#include "ResultOutput.h"

#include <cmath>
#include <cstdio>

#include "StatusText.h"

namespace edgetriangle::tool {
namespace {

// The buffer bounds the text: a huge value such as 1e300 is cut to 63 characters.
std::string Fixed(double value, int decimals = 3)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string Point(double x, double y) { return Fixed(x) + " " + Fixed(y); }

std::string Status(Stage stage, int code)
{
    return std::to_string(code) + " " + StatusText(stage, code);
}

// The value a marker is about: a line's length, a circle's radius, an
// ellipse's major axis.
double MarkerValue(const CResultMarker& marker)
{
    return marker.m_MeasureType == 2 ? marker.m_FirstX : marker.m_Length;
}

nlohmann::json JsonPoint(double x, double y) { return {{"x", x}, {"y", y}}; }

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". Other text passes unchanged.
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

// Fixed notation with six decimals, so 0.5 is written as 0.500000 and large values never switch to
// an exponent.
std::string CsvNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

}  // namespace

void WriteTable(std::ostream& out, const Inspection& inspection)
{
    out << "source " << inspection.source << "\n";
    if (!inspection.error.empty()) {
        out << "  " << inspection.error << "\n";
        return;
    }
    out << "result " << Status(Stage::Run, inspection.code) << "\n";
    const CResultTriangle& r = inspection.results;
    char line[512];

    out << "\nmodels\n";
    out << "  #  status                     score    centre (source)     rectangle (source)\n";
    for (std::size_t i = 0; i < r.m_ResultModel.size(); ++i) {
        const CResultModel& m = r.m_ResultModel[i];
        std::snprintf(line, sizeof line, "  %-2zu %-26s %7.4f  %-18s  %d %d %d %d\n", i + 1,
                      Status(Stage::Model, m.m_Status).c_str(), m.m_Score,
                      Point(m.m_CenterX, m.m_CenterY).c_str(), m.m_Left, m.m_Top, m.m_Right,
                      m.m_Bottom);
        out << line;
    }

    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    out << "\nmarkers (positions in the model frame; source frame = model frame + "
        << (located ? Point(ox, oy) : std::string("?")) << ")\n";
    out << "  #  type     status                            value     centre (model)      "
           "centre (source)     first (model)       second (model)\n";
    for (std::size_t i = 0; i < r.m_ResultMarker.size(); ++i) {
        const CResultMarker& m = r.m_ResultMarker[i];
        if (m.m_Status != 1) {
            std::snprintf(line, sizeof line, "  %-2zu %-8s %s\n", i + 1,
                          MeasureTypeName(m.m_MeasureType),
                          Status(Stage::Marker, m.m_Status).c_str());
            out << line;
            continue;
        }
        std::snprintf(line, sizeof line, "  %-2zu %-8s %-32s %9.4f  %-18s  %-18s  %-18s  %-18s\n",
                      i + 1, MeasureTypeName(m.m_MeasureType),
                      Status(Stage::Marker, m.m_Status).c_str(), MarkerValue(m),
                      Point(m.m_CenterX, m.m_CenterY).c_str(),
                      located ? Point(m.m_CenterX + ox, m.m_CenterY + oy).c_str() : "?",
                      Point(m.m_FirstX, m.m_FirstY).c_str(),
                      Point(m.m_SecondX, m.m_SecondY).c_str());
        out << line;
        if (m.m_MeasureType == 2) {
            std::snprintf(line, sizeof line, "     axes %.4f x %.4f, angle %.3f deg\n", m.m_FirstX,
                          m.m_SecondX, m.m_Length);
            out << line;
        }
    }

    out << "\nformulas\n";
    for (std::size_t i = 0; i < r.m_ResultFormula.size(); ++i) {
        const CResultFormula& f = r.m_ResultFormula[i];
        std::snprintf(line, sizeof line, "  %-2zu %-20s %-32s %.6f\n", i + 1,
                      f.m_ResultName.c_str(), Status(Stage::Formula, f.m_Status).c_str(),
                      f.m_Value);
        out << line;
    }
}

nlohmann::json ToJson(const Inspection& inspection)
{
    nlohmann::json j;
    j["source"] = inspection.source;
    if (!inspection.error.empty()) {
        j["error"] = inspection.error;
        return j;
    }
    const CResultTriangle& r = inspection.results;
    j["code"] = inspection.code;
    j["code_text"] = StatusText(Stage::Run, inspection.code);
    j["ok"] = inspection.ok();
    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    j["model_origin"] = located ? JsonPoint(ox, oy) : nlohmann::json(nullptr);

    j["models"] = nlohmann::json::array();
    for (std::size_t i = 0; i < r.m_ResultModel.size(); ++i) {
        const CResultModel& m = r.m_ResultModel[i];
        j["models"].push_back({{"index", i + 1},
                               {"status", m.m_Status},
                               {"status_text", StatusText(Stage::Model, m.m_Status)},
                               {"score", m.m_Score},
                               {"center", JsonPoint(m.m_CenterX, m.m_CenterY)},
                               {"rect",
                                {{"left", m.m_Left},
                                 {"top", m.m_Top},
                                 {"right", m.m_Right},
                                 {"bottom", m.m_Bottom}}}});
    }
    j["markers"] = nlohmann::json::array();
    for (std::size_t i = 0; i < r.m_ResultMarker.size(); ++i) {
        const CResultMarker& m = r.m_ResultMarker[i];
        nlohmann::json marker = {{"index", i + 1},
                                 {"type", MeasureTypeName(m.m_MeasureType)},
                                 {"status", m.m_Status},
                                 {"status_text", StatusText(Stage::Marker, m.m_Status)},
                                 {"direction", m.m_Direction},
                                 {"length", m.m_Length}};
        auto frame = [&](double dx, double dy) {
            return nlohmann::json{{"center", JsonPoint(m.m_CenterX + dx, m.m_CenterY + dy)},
                                  {"first", JsonPoint(m.m_FirstX + dx, m.m_FirstY + dy)},
                                  {"second", JsonPoint(m.m_SecondX + dx, m.m_SecondY + dy)}};
        };
        if (m.m_MeasureType == 2) {
            marker["axes"] = {{"major", m.m_FirstX}, {"minor", m.m_SecondX}};
            marker["angle"] = m.m_Length;
            marker["model_frame"] = {{"center", JsonPoint(m.m_CenterX, m.m_CenterY)}};
            marker["source_frame"] =
                located ? nlohmann::json{{"center", JsonPoint(m.m_CenterX + ox, m.m_CenterY + oy)}}
                        : nlohmann::json(nullptr);
        } else {
            if (m.m_MeasureType == 1) marker["radius"] = m.m_Length;
            marker["model_frame"] = frame(0, 0);
            marker["source_frame"] = located ? frame(ox, oy) : nlohmann::json(nullptr);
        }
        j["markers"].push_back(marker);
    }
    j["formulas"] = nlohmann::json::array();
    for (std::size_t i = 0; i < r.m_ResultFormula.size(); ++i) {
        const CResultFormula& f = r.m_ResultFormula[i];
        j["formulas"].push_back({{"index", i + 1},
                                 {"name", f.m_ResultName},
                                 {"status", f.m_Status},
                                 {"status_text", StatusText(Stage::Formula, f.m_Status)},
                                 {"value", f.m_Value}});
    }
    return j;
}

void WriteCsvHeader(std::ostream& out)
{
    out << "source,record,index,name,status,status_text,value,score,"
           "center_x,center_y,first_x,first_y,second_x,second_y,"
           "source_center_x,source_center_y\n";
}

void WriteCsvRows(std::ostream& out, const Inspection& inspection)
{
    const std::string source = CsvText(inspection.source);
    if (!inspection.error.empty()) {
        out << source << ",image,0,," << 2 << "," << CsvText(inspection.error)
            << ",,,,,,,,,,\n";
        return;
    }
    const CResultTriangle& r = inspection.results;
    out << source << ",run,0,," << inspection.code << ","
        << CsvText(StatusText(Stage::Run, inspection.code)) << ",,,,,,,,,,\n";
    for (std::size_t i = 0; i < r.m_ResultModel.size(); ++i) {
        const CResultModel& m = r.m_ResultModel[i];
        out << source << ",model," << i + 1 << ",," << m.m_Status << ","
            << CsvText(StatusText(Stage::Model, m.m_Status)) << ",," << CsvNumber(m.m_Score) << ","
            << CsvNumber(m.m_CenterX) << "," << CsvNumber(m.m_CenterY) << ",,,,,"
            << CsvNumber(m.m_CenterX) << "," << CsvNumber(m.m_CenterY) << "\n";
    }
    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    for (std::size_t i = 0; i < r.m_ResultMarker.size(); ++i) {
        const CResultMarker& m = r.m_ResultMarker[i];
        out << source << ",marker," << i + 1 << "," << MeasureTypeName(m.m_MeasureType) << ","
            << m.m_Status << "," << CsvText(StatusText(Stage::Marker, m.m_Status)) << ","
            << CsvNumber(m.m_Length) << ",," << CsvNumber(m.m_CenterX) << ","
            << CsvNumber(m.m_CenterY) << "," << CsvNumber(m.m_FirstX) << ","
            << CsvNumber(m.m_FirstY) << "," << CsvNumber(m.m_SecondX) << ","
            << CsvNumber(m.m_SecondY) << ",";
        if (located) out << CsvNumber(m.m_CenterX + ox) << "," << CsvNumber(m.m_CenterY + oy);
        else out << ",";
        out << "\n";
    }
    for (std::size_t i = 0; i < r.m_ResultFormula.size(); ++i) {
        const CResultFormula& f = r.m_ResultFormula[i];
        out << source << ",formula," << i + 1 << "," << CsvText(f.m_ResultName) << ","
            << f.m_Status << "," << CsvText(StatusText(Stage::Formula, f.m_Status)) << ","
            << CsvNumber(f.m_Value) << ",,,,,,,,,\n";
    }
}

}  // namespace edgetriangle::tool
