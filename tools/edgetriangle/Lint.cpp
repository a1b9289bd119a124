#include "Lint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <edgetriangle/EdgeTriangle.h>

#include "Commands.h"
#include "FormulaSyntax.h"

namespace edgetriangle::tool {
namespace {

using recipe::KeyGroup;
using recipe::RecipeKey;

struct Line {
    int number;
    std::string key;
    std::string value;
};

using Finding = LintFinding;

std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

bool HasOuterBlank(const std::string& text)
{
    return !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                             std::isspace(static_cast<unsigned char>(text.back())));
}

// A numbered key's index, when its suffix is written the way the library
// writes it ("%02d").
std::optional<std::size_t> IndexOf(const std::string& suffix)
{
    if (suffix.empty() || suffix.size() > 7) return std::nullopt;
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t index = std::stoul(suffix);
    if (recipe::IndexSuffix(index) != suffix) return std::nullopt;
    return index;
}

const char* GroupName(KeyGroup group)
{
    switch (group) {
    case KeyGroup::Model: return "model";
    case KeyGroup::Marker: return "marker";
    case KeyGroup::Formula: return "formula";
    default: return "count";
    }
}

const char* CountKey(KeyGroup group)
{
    switch (group) {
    case KeyGroup::Model: return "MODEL_COUNT";
    case KeyGroup::Marker: return "MARKER_COUNT";
    default: return "FORMULA_COUNT";
    }
}

// Records are numbered from 1 (as in references and reports), their keys
// from 00.
std::string Numbered(KeyGroup group, std::size_t first, std::size_t last)
{
    if (first == last)
        return std::string(GroupName(group)) + " " + std::to_string(first + 1) + " (keys _" +
               recipe::IndexSuffix(first) + ")";
    return std::string(GroupName(group)) + "s " + std::to_string(first + 1) + " to " + std::to_string(last + 1) +
           " (keys _" + recipe::IndexSuffix(first) + " to _" + recipe::IndexSuffix(last) + ")";
}

std::string Number(double value)
{
    std::string text = recipe::FormatRecipeReal(value);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// What a number key's value reads as, when the text is not a plain number
// (the conversion stops silently at the first character it cannot use).
std::optional<std::string> NumberProblem(const RecipeKey& key, const std::string& value)
{
    const std::size_t begin = value.find_first_not_of(" \t");
    const std::size_t end = value.find_last_not_of(" \t");
    const std::string text = begin == std::string::npos ? "" : value.substr(begin, end - begin + 1);
    if (key.type == recipe::KeyType::Integer) {
        const bool plain = !text.empty() &&
                           std::all_of(text.begin() + (text[0] == '-' || text[0] == '+'), text.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }) &&
                           text.find_first_of("0123456789") != std::string::npos;
        const int read = recipe::ParseRecipeInteger(value);
        if (!plain) return "is not a whole number: it reads as " + std::to_string(read);
        if (read == INT_MAX || read == INT_MIN) {
            const std::string digits = text.substr(text[0] == '-' || text[0] == '+');
            const std::string limit = read == INT_MAX ? "2147483647" : "2147483648";
            if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
                return "is outside the range of an int: it reads as " + std::to_string(read);
        }
        return std::nullopt;
    }
    if (key.type == recipe::KeyType::Real) {
        std::size_t consumed = 0;
        const double read = recipe::ParseRecipeReal(text, &consumed);
        if (text.empty() || consumed != text.size() || !std::isfinite(read))
            return std::string("is not a plain number") +
                   (text.find(',') != std::string::npos ? " (the decimal separator is '.')" : "") +
                   ": it reads as " + Number(read);
    }
    return std::nullopt;
}

// The key as it was probably meant: the index written with two digits, the
// letters in upper case.
std::string Normalised(const std::string& key)
{
    std::string stem = key, digits;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
        digits.insert(digits.begin(), stem.back());
        stem.pop_back();
    }
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t nonZero = digits.find_first_not_of('0');
    if (!digits.empty() && digits.size() <= 7)
        digits = recipe::IndexSuffix(nonZero == std::string::npos ? 0 : std::stoul(digits.substr(nonZero)));
    return stem + digits;
}

std::string Nearest(const std::string& key, std::span<const RecipeKey> keys, std::size_t& distance)
{
    distance = SIZE_MAX;
    if (key.size() > 64) return "";  // no key is that long: nothing is near
    const std::string wanted = Normalised(key);
    std::string digits;
    for (std::size_t i = wanted.size(); i > 0 && std::isdigit(static_cast<unsigned char>(wanted[i - 1])); --i)
        digits.insert(digits.begin(), wanted[i - 1]);
    std::string best;
    for (const RecipeKey& k : keys) {
        const std::string candidate =
            std::string(k.prefix) + (k.group == KeyGroup::Count ? "" : (digits.empty() ? "00" : digits));
        const std::size_t d = EditDistance(wanted, candidate);
        if (d < distance) {
            distance = d;
            best = candidate;
        }
    }
    return best;
}

}  // namespace

int RunLint(const LintOptions& options, std::ostream& out)
{
    std::vector<std::string> text;
    if (!framework::ReadTextLines(options.recipe, text)) {
        const std::string problem = FileProblem(options.recipe);
        std::cerr << "edgetriangle: " << options.recipe << ": cannot read the recipe: "
                  << (problem.empty() ? "out of memory" : problem) << "\n";
        return 2;
    }
    CQelImageData model;
    if (!options.model.empty() && !model.LoadImageA(options.model)) {
        const std::string problem = FileProblem(options.model);
        std::cerr << "edgetriangle: " << options.model << ": cannot read the model image: "
                  << (problem.empty() ? "not a readable PGM/PPM, PNG or BMP image" : problem) << "\n";
        return 2;
    }
    CRecipeTriangle recipeRead;
    const bool read = recipeRead.ReadRecipe(options.recipe);
    const std::vector<Finding> findings = LintLines(text, model, read ? &recipeRead : nullptr);
    for (const Finding& finding : findings) {
        // Missing keys and counts without a count line belong to no line.
        out << options.recipe << ":" << (finding.line > 0 ? std::to_string(finding.line) + ":" : std::string())
            << " " << finding.message << "\n";
    }
    if (findings.empty()) out << options.recipe << ": no findings\n";
    return findings.empty() ? 0 : 1;
}

std::vector<LintFinding> LintLines(const std::vector<std::string>& text, const CQelImageData& model,
                                   const CRecipeTriangle* read)
{
    const auto keys = recipe::RecipeKeys();
    std::vector<Finding> findings;
    std::vector<Line> lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int number = static_cast<int>(std::min<std::size_t>(i + 1, INT_MAX));
        const std::size_t equals = text[i].find('=');
        if (equals == std::string::npos) {
            if (text[i].find_first_not_of(" \t") != std::string::npos)
                findings.push_back({number, "no '=' on this line: it is ignored"});
            continue;
        }
        lines.push_back({number, text[i].substr(0, equals), text[i].substr(equals + 1)});
    }

    // Known keys, duplicates, blanks, numbers.
    std::map<std::string, int> firstLine;
    std::map<KeyGroup, std::map<std::size_t, std::set<std::string>>> present;  // group -> index -> prefixes
    std::map<std::string, int> countLine;
    for (const Line& line : lines) {
        if (line.key.empty()) {
            findings.push_back({line.number, "the line starts with '=': a key without a name, ignored"});
            continue;
        }
        if (HasOuterBlank(line.key))
            findings.push_back({line.number, "blank around the key '" + line.key +
                                                 "': blanks are part of the key, so it matches no field"});
        const auto [it, inserted] = firstLine.emplace(line.key, line.number);
        if (!inserted) {
            findings.push_back({line.number, "duplicate key " + line.key + ": the first one, at line " +
                                                 std::to_string(it->second) + ", wins"});
            continue;
        }
        const RecipeKey* known = nullptr;
        for (const RecipeKey& key : keys) {
            if (key.group == KeyGroup::Count) {
                if (line.key == key.prefix) {
                    known = &key;
                    countLine[line.key] = line.number;
                }
            } else if (line.key.size() > key.prefix.size() &&
                       line.key.compare(0, key.prefix.size(), key.prefix) == 0) {
                if (const auto index = IndexOf(line.key.substr(key.prefix.size()))) {
                    known = &key;
                    present[key.group][*index].insert(std::string(key.prefix));
                }
            }
            if (known) break;
        }
        if (known) {
            if (HasOuterBlank(line.value))
                findings.push_back({line.number, "blank around the value of " + line.key +
                                                     (known->type == recipe::KeyType::Text
                                                          ? ": the blanks are part of the text"
                                                          : ": the number reads the same, but the file differs "
                                                            "from what the library writes")});
            if (const auto problem = NumberProblem(*known, line.value))
                findings.push_back({line.number, line.key + "=" + line.value + " " + *problem});
            continue;
        }
        std::size_t distance = 0;
        const std::string best = Nearest(line.key, keys, distance);
        std::string message = "unknown key " + line.key + ": it is ignored";
        if (distance <= 4 && best != line.key) {
            message += " (nearest known key: " + best;
            if (best.rfind("MODEL_SOCRE_STOP_", 0) == 0) message += ", spelt so by the format";
            message += ")";
        }
        findings.push_back({line.number, message});
    }

    // Counts against the numbered keys, and missing keys whose file default
    // is not the default of a record made in memory. An index without any
    // key is reported once per run of such indices, so a large count cannot
    // flood the report.
    auto value = [&](const std::string& key) -> const std::string* {
        for (const Line& line : lines)
            if (line.key == key) return &line.value;
        return nullptr;
    };
    for (KeyGroup group : {KeyGroup::Model, KeyGroup::Marker, KeyGroup::Formula}) {
        const std::string countKey = CountKey(group);
        const std::string* countText = value(countKey);
        const int written = countText ? recipe::ParseRecipeInteger(*countText) : 0;
        const int line = countLine.count(countKey) ? countLine[countKey] : 0;
        if (written < 0) findings.push_back({line, countKey + " is negative: it reads as 0"});
        const long long count = std::max(0, written);
        if (count > 100000) {
            findings.push_back({line, countKey + " is above 100000: the library refuses the recipe"});
            continue;
        }
        for (const auto& [index, prefixes] : present[group]) {
            if (static_cast<long long>(index) >= count)
                findings.push_back({firstLine[*prefixes.begin() + recipe::IndexSuffix(index)],
                                    std::string("keys of ") + Numbered(group, index, index) + " are ignored: " +
                                        countKey + " is " + std::to_string(count)});
        }
        std::string differing;
        for (const RecipeKey& key : keys)
            if (key.group == group && key.missing != key.recordDefault)
                differing += std::string(differing.empty() ? "" : ", ") +
                             std::string(key.prefix.substr(0, key.prefix.size() - 1)) + " " + Number(key.missing) +
                             " instead of " + Number(key.recordDefault);
        for (long long index = 0; index < count; ++index) {
            const auto found = present[group].find(static_cast<std::size_t>(index));
            if (found == present[group].end()) {
                long long last = index;
                while (last + 1 < count && !present[group].count(static_cast<std::size_t>(last + 1))) ++last;
                findings.push_back({line, "no keys for " + Numbered(group, static_cast<std::size_t>(index),
                                                                    static_cast<std::size_t>(last)) +
                                              ": every field takes its file default" +
                                              (differing.empty() ? std::string() : " (" + differing + ")")});
                index = last;
                continue;
            }
            for (const RecipeKey& key : keys) {
                if (key.group != group || key.missing == key.recordDefault) continue;
                if (found->second.count(std::string(key.prefix))) continue;
                findings.push_back({line, std::string(key.prefix) + recipe::IndexSuffix(static_cast<std::size_t>(index)) +
                                              " is missing: it reads as " + Number(key.missing) + ", while a " +
                                              GroupName(group) + " made in memory has " + Number(key.recordDefault)});
            }
        }
    }

    // What the library makes of the recipe: regions on the model image, references.
    if (read) {
        CRecipeTriangle recipeRead = *read;  // CheckFormulationString takes a pointer to a mutable recipe
        const std::string size = std::to_string(model.GetWidth()) + "x" + std::to_string(model.GetHeight());
        for (std::size_t i = 0; i < recipeRead.m_RecipeMarker.size() && model.GetImageExist(); ++i) {
            const CRecipeMarker& m = recipeRead.m_RecipeMarker[i];
            const std::string suffix = recipe::IndexSuffix(i);
            const int line = firstLine.count("MARKER_ROI_LEFT_" + suffix) ? firstLine["MARKER_ROI_LEFT_" + suffix]
                                                                         : countLine["MARKER_COUNT"];
            const std::string region = std::to_string(m.m_RoiLeft) + "," + std::to_string(m.m_RoiTop) + " " +
                                       std::to_string(m.m_RoiWidth) + "x" + std::to_string(m.m_RoiHeight);
            const std::string name = "marker " + std::to_string(i + 1) + ": ";
            CRect measured;
            CQelImageData band, window;
            if (!edge::MarkerWindow(m, model.GetWidth(), model.GetHeight(), measured)) {
                findings.push_back({line, name + "region " + region + " is empty or not inside the model image " +
                                              size + ": the marker will fail with " + std::to_string(status::kWindowNotCut)});
            } else if (!model.GetBandImage(m.m_TypeBand, &band)) {
                findings.push_back({line, name + "band " + std::to_string(m.m_TypeBand) +
                                              " is not available in the model image: the marker will fail with " +
                                              std::to_string(status::kWindowNotCut)});
            } else if (!model.GetBandImage(m.m_TypeBand, measured.left, measured.top, measured.Width(),
                                           measured.Height(), &window)) {
                findings.push_back({line, name + "region " + region + " (window " + std::to_string(measured.Width()) +
                                              " columns wide) cannot be cut from the model image " + size +
                                              ": the marker will fail with " + std::to_string(status::kWindowNotCut)});
            }
        }
        // The opt-in options know the values 0 and 1.
        auto option = [&](const std::string& key, int value, const std::string& what) {
            if (value != 0 && value != 1)
                findings.push_back({firstLine.count(key) ? firstLine[key] : 0,
                                    key + "=" + std::to_string(value) + " is neither 0 nor 1: " + what});
        };
        for (std::size_t i = 0; i < recipeRead.m_RecipeModel.size(); ++i)
            option("MODEL_TYPE_SUBPIXEL_" + recipe::IndexSuffix(i), recipeRead.m_RecipeModel[i].m_TypeSubpixel,
                   "the model keeps its whole-pixel centre, as with 0");
        for (std::size_t i = 0; i < recipeRead.m_RecipeMarker.size(); ++i) {
            const CRecipeMarker& m = recipeRead.m_RecipeMarker[i];
            const std::string key = "MARKER_TYPE_CONTOUR_" + recipe::IndexSuffix(i);
            if (m.m_MeasureType == measure::kCircle || m.m_MeasureType == measure::kEllipse)
                option(key, m.m_TypeContour, "the marker will fail with " + std::to_string(status::kContourFailed));
            else if (m.m_TypeContour != 0)
                findings.push_back({firstLine.count(key) ? firstLine[key] : 0,
                                    key + "=" + std::to_string(m.m_TypeContour) +
                                        ": a contour mode has no effect on a line marker"});
        }
        for (std::size_t i = 0; i < recipeRead.m_RecipeFormula.size(); ++i) {
            const CRecipeFormula& f = recipeRead.m_RecipeFormula[i];
            CString readable;
            if (CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, &recipeRead)) {
                const std::string problem = ExpressionProblem(f.m_Formulation, recipeRead.m_RecipeMarker.size());
                if (problem.empty()) continue;
                const std::string key = "FORMULA_FORMULATION_" + recipe::IndexSuffix(i);
                findings.push_back({firstLine.count(key) ? firstLine[key] : countLine["FORMULA_COUNT"],
                                    "formula " + std::to_string(i + 1) +
                                        (f.m_ResultName.empty() ? std::string() : " (" + f.m_ResultName + ")") +
                                        " '" + f.m_Formulation + "': " + problem + ": it will fail with " + std::to_string(status::kFormulaFailed)});
                continue;
            }
            const std::string key = "FORMULA_FORMULATION_" + recipe::IndexSuffix(i);
            findings.push_back({firstLine.count(key) ? firstLine[key] : countLine["FORMULA_COUNT"],
                                "formula " + std::to_string(i + 1) +
                                    (f.m_ResultName.empty() ? std::string() : " (" + f.m_ResultName + ")") + " '" +
                                    f.m_Formulation + "': a reference is malformed or names no marker (" +
                                    std::to_string(recipeRead.GetRecipeMarkerCount()) +
                                    (recipeRead.GetRecipeMarkerCount() == 1 ? " marker)" : " markers)")});
        }
    }

    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    // Keys and values come from the file: keep control bytes off the terminal.
    for (Finding& finding : findings)
        for (char& c : finding.message)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return findings;
}

}  // namespace edgetriangle::tool
