#include "Lint.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/edge/MarkerWindow.h>
#include <edgetriangle/framework/NumberText.h>
#include <edgetriangle/framework/TextFile.h>
#include <edgetriangle/recipe/RecipeFile.h>
#include <edgetriangle/recipe/RecipeKeys.h>

#include "Commands.h"

namespace edgetriangle::tool {
namespace {

using recipe::KeyGroup;
using recipe::RecipeKey;

struct Line {
    int number;
    std::string key;
    std::string value;
};

struct Finding {
    int line;
    std::string message;
};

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

std::string Number(double value)
{
    std::string text = framework::FormatFixed(value, 8);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

int RunLint(const LintOptions& options, std::ostream& out)
{
    std::vector<std::string> text;
    if (!framework::ReadTextLines(options.recipe, text)) {
        std::cerr << "edgetriangle: " << options.recipe << ": cannot read the recipe: "
                  << FileProblem(options.recipe) << "\n";
        return 2;
    }
    const auto keys = recipe::RecipeKeys();
    std::vector<Finding> findings;
    std::vector<Line> lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::size_t equals = text[i].find('=');
        if (equals == std::string::npos) {
            if (text[i].find_first_not_of(" \t") != std::string::npos)
                findings.push_back({number, "no '=' on this line: it is ignored"});
            continue;
        }
        lines.push_back({number, text[i].substr(0, equals), text[i].substr(equals + 1)});
    }

    // Known keys, duplicates, blanks.
    std::map<std::string, int> firstLine;
    std::map<KeyGroup, std::map<std::size_t, std::set<std::string>>> present;  // group -> index -> prefixes
    std::map<std::string, int> countLine;
    for (const Line& line : lines) {
        if (HasOuterBlank(line.key))
            findings.push_back({line.number, "blank around the key '" + line.key +
                                                 "': blanks are part of the key, so it matches no field"});
        if (HasOuterBlank(line.value))
            findings.push_back({line.number, "blank around the value of " + line.key +
                                                 ": blanks are part of the value"});
        const auto [it, inserted] = firstLine.emplace(line.key, line.number);
        if (!inserted) {
            findings.push_back({line.number, "duplicate key " + line.key + ": the first one, at line " +
                                                 std::to_string(it->second) + ", wins"});
            continue;
        }
        bool known = false;
        for (const RecipeKey& key : keys) {
            if (key.group == KeyGroup::Count) {
                if (line.key == key.prefix) {
                    known = true;
                    countLine[line.key] = line.number;
                }
            } else if (line.key.size() > key.prefix.size() &&
                       line.key.compare(0, key.prefix.size(), key.prefix) == 0) {
                if (const auto index = IndexOf(line.key.substr(key.prefix.size()))) {
                    known = true;
                    present[key.group][*index].insert(std::string(key.prefix));
                }
            }
            if (known) break;
        }
        if (known) continue;
        // The nearest known key, compared with the number written the same way.
        std::string stem = line.key, suffix;
        while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
            suffix.insert(suffix.begin(), stem.back());
            stem.pop_back();
        }
        std::string best;
        std::size_t bestDistance = SIZE_MAX;
        for (const RecipeKey& key : keys) {
            const std::string candidate = std::string(key.prefix) +
                                          (key.group == KeyGroup::Count ? "" : (suffix.empty() ? "00" : suffix));
            const std::size_t distance = EditDistance(line.key, candidate);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        std::string message = "unknown key " + line.key + ": it is ignored";
        if (bestDistance <= 4) {
            message += " (nearest known key: " + best;
            if (best.rfind("MODEL_SOCRE_STOP_", 0) == 0) message += ", spelt so by the format";
            message += ")";
        }
        findings.push_back({line.number, message});
    }

    // Counts against the numbered keys, and missing keys whose file default
    // is not the default of a record made in memory.
    auto value = [&](const std::string& key) -> const std::string* {
        for (const Line& line : lines)
            if (line.key == key) return &line.value;
        return nullptr;
    };
    for (KeyGroup group : {KeyGroup::Model, KeyGroup::Marker, KeyGroup::Formula}) {
        const std::string countKey = CountKey(group);
        const std::string* countText = value(countKey);
        const long long count = countText ? std::max(0, framework::ParseInt(*countText)) : 0;
        const int line = countLine.count(countKey) ? countLine[countKey] : 0;
        if (count > 100000) {
            findings.push_back({line, countKey + " is above 100000: the library refuses the recipe"});
            continue;
        }
        for (const auto& [index, prefixes] : present[group]) {
            if (static_cast<long long>(index) >= count)
                findings.push_back({firstLine[*prefixes.begin() + recipe::IndexSuffix(index)],
                                    std::string("keys of ") + GroupName(group) + " " + std::to_string(index) +
                                        " are ignored: " + countKey + " is " + std::to_string(count)});
        }
        for (long long index = 0; index < count; ++index) {
            const auto found = present[group].find(static_cast<std::size_t>(index));
            if (found == present[group].end()) {
                findings.push_back({line, std::string("no keys for ") + GroupName(group) + " " +
                                              std::to_string(index) + ": every field takes its file default"});
            }
            for (const RecipeKey& key : keys) {
                if (key.group != group || key.missing == key.recordDefault) continue;
                if (found != present[group].end() && found->second.count(std::string(key.prefix))) continue;
                findings.push_back({line, std::string(key.prefix) + recipe::IndexSuffix(static_cast<std::size_t>(index)) +
                                              " is missing: it reads as " + Number(key.missing) + ", while a " +
                                              GroupName(group) + " made in memory has " + Number(key.recordDefault)});
            }
        }
    }

    // What the library makes of the recipe: regions on the model image, references.
    CRecipeTriangle recipeRead;
    if (recipeRead.ReadRecipe(options.recipe)) {
        CQelImageData model;
        if (!options.model.empty() && !model.LoadImageA(options.model)) {
            std::cerr << "edgetriangle: " << options.model << ": cannot read the model image: "
                      << FileProblem(options.model) << "\n";
            return 2;
        }
        for (std::size_t i = 0; i < recipeRead.m_RecipeMarker.size() && model.GetImageExist(); ++i) {
            const CRecipeMarker& m = recipeRead.m_RecipeMarker[i];
            const std::string suffix = recipe::IndexSuffix(i);
            const int line = firstLine.count("MARKER_ROI_LEFT_" + suffix) ? firstLine["MARKER_ROI_LEFT_" + suffix]
                                                                         : countLine["MARKER_COUNT"];
            const std::string region = std::to_string(m.m_RoiLeft) + "," + std::to_string(m.m_RoiTop) + " " +
                                       std::to_string(m.m_RoiWidth) + "x" + std::to_string(m.m_RoiHeight);
            int windowWidth = 0;
            CQelImageData window;
            if (!edge::MarkerWindowWidth(m.m_RoiLeft, m.m_RoiTop, m.m_RoiWidth, m.m_RoiHeight,
                                         model.GetWidth(), model.GetHeight(), windowWidth)) {
                findings.push_back({line, "marker " + std::to_string(i + 1) + ": region " + region +
                                              " is empty or not inside the model image " +
                                              std::to_string(model.GetWidth()) + "x" +
                                              std::to_string(model.GetHeight()) +
                                              ": the marker will fail with -3"});
            } else if (!model.GetBandImage(m.m_TypeBand, m.m_RoiLeft, m.m_RoiTop, windowWidth, m.m_RoiHeight,
                                           &window)) {
                findings.push_back({line, "marker " + std::to_string(i + 1) + ": region " + region + " (window " +
                                              std::to_string(windowWidth) + " columns wide, band " +
                                              std::to_string(m.m_TypeBand) + ") does not fit the model image " +
                                              std::to_string(model.GetWidth()) + "x" +
                                              std::to_string(model.GetHeight()) + ": the marker will fail with -3"});
            }
        }
        for (std::size_t i = 0; i < recipeRead.m_RecipeFormula.size(); ++i) {
            const CRecipeFormula& f = recipeRead.m_RecipeFormula[i];
            CString readable;
            if (CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, &recipeRead)) continue;
            const std::string key = "FORMULA_FORMULATION_" + recipe::IndexSuffix(i);
            findings.push_back({firstLine.count(key) ? firstLine[key] : countLine["FORMULA_COUNT"],
                                "formula " + std::to_string(i + 1) + " (" + f.m_ResultName +
                                    "): a reference is malformed or names no marker (" +
                                    std::to_string(recipeRead.GetRecipeMarkerCount()) + " markers): " + readable});
        }
    }

    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& finding : findings) out << options.recipe << ":" << finding.line << ": " << finding.message << "\n";
    if (findings.empty()) out << options.recipe << ": no findings\n";
    return findings.empty() ? 0 : 1;
}

}  // namespace edgetriangle::tool
