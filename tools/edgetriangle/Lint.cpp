#include "Lint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include <edgetriangle/EdgeTriangle.h>

#include "Commands.h"
#include "FormulaSyntax.h"

namespace edgetriangle::tool {
namespace {

using recipe::KeyGroup;
using recipe::KeyType;
using recipe::RecipeField;

// Key and value are kept exactly as split, blanks included, because outer blanks are themselves
// reported. `number` counts from 1.
struct Line {
    int number;
    std::string key;
    std::string value;
};

using Finding = LintFinding;

// Text of the file as a message quotes it: a long line's first 200
// characters, cut between UTF-8 sequences.
std::string Quote(const std::string& text)
{
    constexpr std::size_t kMost = 200;
    if (text.size() <= kMost) return text;
    std::size_t end = kMost;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// The edit distance, or `limit` + 1 once it is sure to be above `limit`.
std::size_t EditDistance(const std::string& a, const std::string& b, std::size_t limit)
{
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = up;
            least = std::min(least, row[j]);
        }
        if (least > limit) return limit + 1;
    }
    return std::min(row[b.size()], limit + 1);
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
    // At most 7 digits, so stoul cannot overflow; the limit is still well above the largest record
    // count the library accepts.
    if (suffix.empty() || suffix.size() > 7) return std::nullopt;
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t index = std::stoul(suffix);
    // Writing the index back rejects other spellings: "7" and "007" both come back as "07" and are
    // refused, while "07" and "100" are accepted.
    if (recipe::IndexSuffix(index) != suffix) return std::nullopt;
    return index;
}

// Records are numbered from 1 (as in references and reports), their keys
// from 00.
std::string Numbered(KeyGroup group, std::size_t first, std::size_t last)
{
    if (first == last)
        return std::string(recipe::GroupName(group)) + " " + std::to_string(first + 1) + " (keys _" +
               recipe::IndexSuffix(first) + ")";
    return std::string(recipe::GroupName(group)) + "s " + std::to_string(first + 1) + " to " +
           std::to_string(last + 1) + " (keys _" + recipe::IndexSuffix(first) + " to _" + recipe::IndexSuffix(last) +
           ")";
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
// Integer fields drop grave accents first ("1`024"); counts do not.
std::optional<std::string> NumberProblem(const RecipeField& key, const std::string& value)
{
    const std::size_t begin = value.find_first_not_of(" \t");
    const std::size_t end = value.find_last_not_of(" \t");
    std::string text = begin == std::string::npos ? "" : value.substr(begin, end - begin + 1);
    if (key.type == KeyType::Integer) {
        if (key.Numbered()) std::erase(text, '`');
        const bool plain = !text.empty() &&
                           std::all_of(text.begin() + (text[0] == '-' || text[0] == '+'), text.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }) &&
                           text.find_first_of("0123456789") != std::string::npos;
        const int read = key.Numbered() ? recipe::ParseFieldInt(value) : recipe::ParseRecipeInteger(value);
        if (!plain) return "is not a whole number: it reads as " + std::to_string(read);
        if (read == INT_MAX || read == INT_MIN) {
            const std::string digits = text.substr(text[0] == '-' || text[0] == '+');
            const std::string limit = read == INT_MAX ? "2147483647" : "2147483648";
            if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
                return "is outside the range of an int: it reads as " + std::to_string(read);
        }
        return std::nullopt;
    }
    if (key.type == KeyType::Real) {
        std::size_t consumed = 0;
        const double read = recipe::ParseRecipeReal(text, &consumed);
        if (text.empty() || consumed != text.size() || !std::isfinite(read))
            return std::string("is not a plain number") +
                   (text.find(',') != std::string::npos ? " (the decimal separator is '.')" : "") +
                   (key.strict ? std::string(": it reads as no number at all") : ": it reads as " + Number(read));
    }
    return std::nullopt;
}

// The key as it was probably meant: the index written with two digits, the
// letters in upper case.
std::string Normalised(const std::string& key)
{
    // Splits the key into a stem and its trailing digits: "marker_roi_left_1" gives
    // "marker_roi_left_" and "1", and comes back as "MARKER_ROI_LEFT_01".
    std::string stem = key, digits;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
        digits.insert(digits.begin(), stem.back());
        stem.pop_back();
    }
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Leading zeros are dropped so that "0001" becomes "01". A suffix of zeros only has no such
    // position and counts as 0, since stoul would throw on an empty text. More than 7 digits stay
    // as written.
    const std::size_t nonZero = digits.find_first_not_of('0');
    if (!digits.empty() && digits.size() <= 7)
        digits = recipe::IndexSuffix(nonZero == std::string::npos ? 0 : std::stoul(digits.substr(nonZero)));
    return stem + digits;
}

// Keys further apart than this are not near: a misspelling is a few edits.
constexpr std::size_t kNear = 4;

std::string Nearest(const std::string& key, std::size_t& distance)
{
    distance = SIZE_MAX;
    if (key.size() > 64) return "";  // no key is that long: nothing is near
    const std::string wanted = Normalised(key);
    std::string digits;
    for (std::size_t i = wanted.size(); i > 0 && std::isdigit(static_cast<unsigned char>(wanted[i - 1])); --i)
        digits.insert(digits.begin(), wanted[i - 1]);
    std::string best;
    for (const RecipeField& k : recipe::RecipeFields()) {
        const std::string candidate =
            std::string(k.prefix) + (k.Numbered() ? (digits.empty() ? "00" : digits) : "");
        const std::size_t d = EditDistance(wanted, candidate, kNear);
        if (d < distance) {
            distance = d;
            best = candidate;
        }
    }
    return best;
}

}  // namespace

// The model is optional: without one, the image stays empty and LintLines skips the region checks.
// Both files are read before any finding is printed.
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
    // A file can be readable as text and still be refused as a recipe, for example for a count
    // above 100000. The null pointer then skips the region and reference checks, while all checks
    // on the lines still run.
    const std::vector<Finding> findings = LintLines(text, model, read ? &recipeRead : nullptr);
    for (const Finding& finding : findings) {
        // Missing keys and counts without a count line belong to no line.
        out << options.recipe << ":" << (finding.line > 0 ? std::to_string(finding.line) + ":" : std::string())
            << " " << finding.message << "\n";
    }
    if (findings.empty()) out << options.recipe << ": no findings\n";
    return findings.empty() ? 0 : 1;
}


namespace {

// What a line told, and where each key stands.
struct KeyIndex {
    std::vector<Line> lines;
    std::map<std::string, int> firstLine;
    std::map<KeyGroup, std::map<std::size_t, std::set<std::string>>> present;  // group -> index -> prefixes
    std::map<std::string, int> countLine;

    int LineOf(const std::string& key, int otherwise = 0) const
    {
        const auto found = firstLine.find(key);
        return found != firstLine.end() ? found->second : otherwise;
    }
    int CountLine(KeyGroup group) const { return LineOf(std::string(recipe::CountKey(group))); }
    const std::string* Value(const std::string& key) const
    {
        for (const Line& line : lines)
            if (line.key == key) return &line.value;
        return nullptr;
    }
};

void SplitLines(const std::vector<std::string>& text, KeyIndex& index, std::vector<Finding>& findings)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int number = static_cast<int>(std::min<std::size_t>(i + 1, INT_MAX));
        const std::size_t equals = text[i].find('=');
        if (equals == std::string::npos) {
            if (text[i].find_first_not_of(" \t") != std::string::npos)
                findings.push_back({number, "no '=' on this line: it is ignored"});
            continue;
        }
        index.lines.push_back({number, text[i].substr(0, equals), text[i].substr(equals + 1)});
    }
}

// The field a key names, with the index of a numbered one.
const RecipeField* KnownField(const std::string& key, std::optional<std::size_t>& index)
{
    for (const RecipeField& field : recipe::RecipeFields()) {
        if (!field.Numbered()) {
            if (key == field.prefix) return &field;
        } else if (key.size() > field.prefix.size() && key.compare(0, field.prefix.size(), field.prefix) == 0) {
            if ((index = IndexOf(key.substr(field.prefix.size())))) return &field;
        }
    }
    return nullptr;
}

// Known keys, duplicates, blanks, numbers.
void CheckKeys(KeyIndex& index, std::vector<Finding>& findings)
{
    for (const Line& line : index.lines) {
        if (line.key.empty()) {
            findings.push_back({line.number, "the line starts with '=': a key without a name, ignored"});
            continue;
        }
        if (HasOuterBlank(line.key))
            findings.push_back({line.number, "blank around the key '" + Quote(line.key) +
                                                 "': blanks are part of the key, so it matches no field"});
        const auto [it, inserted] = index.firstLine.emplace(line.key, line.number);
        if (!inserted) {
            findings.push_back({line.number, "duplicate key " + Quote(line.key) + ": the first one, at line " +
                                                 std::to_string(it->second) + ", wins"});
            continue;
        }
        std::optional<std::size_t> number;
        if (const RecipeField* known = KnownField(line.key, number)) {
            if (number)
                index.present[known->group][*number].insert(std::string(known->prefix));
            else
                index.countLine[line.key] = line.number;
            if (HasOuterBlank(line.value))
                findings.push_back({line.number, "blank around the value of " + Quote(line.key) +
                                                     (known->type == KeyType::Text
                                                          ? ": the blanks are part of the text"
                                                          : ": the number reads the same, but the file differs "
                                                            "from what the library writes")});
            if (const auto problem = NumberProblem(*known, line.value))
                findings.push_back({line.number, Quote(line.key + "=" + line.value) + " " + *problem});
            continue;
        }
        std::size_t distance = 0;
        const std::string best = Nearest(line.key, distance);
        std::string message = "unknown key " + Quote(line.key) + ": it is ignored";
        if (distance <= kNear && best != line.key) {
            message += " (nearest known key: " + best;
            if (best.rfind("MODEL_SOCRE_STOP_", 0) == 0) message += ", spelt so by the format";
            message += ")";
        }
        findings.push_back({line.number, message});
    }
}

// Counts against the numbered keys, and missing keys whose file default is
// not the default of a record made in memory. An index without any key is
// reported once per run of such indices, so a large count cannot flood the
// report.
void CheckCounts(KeyIndex& index, std::vector<Finding>& findings)
{
    for (KeyGroup group : {KeyGroup::Model, KeyGroup::Marker, KeyGroup::Formula}) {
        const std::string countKey(recipe::CountKey(group));
        const std::string* countText = index.Value(countKey);
        const int written = countText ? recipe::ParseRecipeInteger(*countText) : 0;
        const int line = index.countLine.count(countKey) ? index.countLine[countKey] : 0;
        if (written < 0) findings.push_back({line, countKey + " is negative: it reads as 0"});
        const long long count = std::max(0, written);
        if (count > recipe::kMaxStoredCount) {
            findings.push_back({line, countKey + " is above " + std::to_string(recipe::kMaxStoredCount) +
                                          ": the library refuses the recipe"});
            continue;
        }
        auto& present = index.present[group];
        for (const auto& [number, prefixes] : present) {
            if (static_cast<long long>(number) >= count)
                findings.push_back({index.firstLine[*prefixes.begin() + recipe::IndexSuffix(number)],
                                    std::string("keys of ") + Numbered(group, number, number) + " are ignored: " +
                                        countKey + " is " + std::to_string(count)});
        }
        const auto fields = recipe::RecipeFields(group);
        std::string differing;
        for (const RecipeField& key : fields)
            if (key.missing != key.recordDefault)
                differing += std::string(differing.empty() ? "" : ", ") +
                             std::string(key.prefix.substr(0, key.prefix.size() - 1)) + " " + Number(key.missing) +
                             " instead of " + Number(key.recordDefault);
        for (long long number = 0; number < count; ++number) {
            const auto found = present.find(static_cast<std::size_t>(number));
            if (found == present.end()) {
                long long last = number;
                while (last + 1 < count && !present.count(static_cast<std::size_t>(last + 1))) ++last;
                findings.push_back({line, "no keys for " + Numbered(group, static_cast<std::size_t>(number),
                                                                    static_cast<std::size_t>(last)) +
                                              ": every field takes its file default" +
                                              (differing.empty() ? std::string() : " (" + differing + ")")});
                number = last;
                continue;
            }
            for (const RecipeField& key : fields) {
                if (key.missing == key.recordDefault) continue;
                if (found->second.count(std::string(key.prefix))) continue;
                findings.push_back({line, std::string(key.prefix) +
                                              recipe::IndexSuffix(static_cast<std::size_t>(number)) +
                                              " is missing: it reads as " + Number(key.missing) + ", while a " +
                                              std::string(recipe::GroupName(group)) + " made in memory has " +
                                              Number(key.recordDefault)});
            }
        }
    }
}

// Marker regions on the model image.
void CheckRegions(const CRecipeTriangle& read, const CQelImageData& model, const KeyIndex& index,
                  std::vector<Finding>& findings)
{
    if (!model.GetImageExist()) return;
    const std::string size = std::to_string(model.GetWidth()) + "x" + std::to_string(model.GetHeight());
    const std::string fails = ": the marker will fail with " + std::to_string(status::kWindowNotCut);
    for (std::size_t i = 0; i < read.m_RecipeMarker.size(); ++i) {
        const CRecipeMarker& m = read.m_RecipeMarker[i];
        const int line = index.LineOf("MARKER_ROI_LEFT_" + recipe::IndexSuffix(i), index.CountLine(KeyGroup::Marker));
        const std::string region = std::to_string(m.m_RoiLeft) + "," + std::to_string(m.m_RoiTop) + " " +
                                   std::to_string(m.m_RoiWidth) + "x" + std::to_string(m.m_RoiHeight);
        const std::string name = "marker " + std::to_string(i + 1) + ": ";
        CRect measured;
        CQelImageData band, window;
        if (!edge::MarkerWindow(m, model.GetWidth(), model.GetHeight(), measured)) {
            findings.push_back({line, name + "region " + region + " is empty or not inside the model image " + size +
                                          fails});
        } else if (!model.GetBandImage(m.m_TypeBand, &band)) {
            findings.push_back({line, name + "band " + std::to_string(m.m_TypeBand) +
                                          " is not available in the model image" + fails});
        } else if (!model.GetBandImage(m.m_TypeBand, measured.left, measured.top, measured.Width(), measured.Height(),
                                       &window)) {
            findings.push_back({line, name + "region " + region + " (window " + std::to_string(measured.Width()) +
                                          " columns wide) cannot be cut from the model image " + size + fails});
        }
    }
}

std::string WithArticle(std::string_view label)
{
    std::string text(label);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    const bool vowel = !text.empty() && std::string_view("aeiou").find(text[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + text;
}

// Why a value read is not one of the field's valid ones; empty when it is.
std::string InvalidValue(const RecipeField& field, double value)
{
    if (field.Accepts(value)) return "";
    std::string why;
    if (!field.choices.empty()) {
        if (field.choices.size() == 2) {
            why = "is neither " + std::to_string(field.choices[0].value) + " nor " +
                  std::to_string(field.choices[1].value);
        } else {
            why = "is not one of";
            for (std::size_t i = 0; i < field.choices.size(); ++i)
                why += (i ? ", " : " ") + std::to_string(field.choices[i].value);
        }
    } else if (std::isnan(value)) {
        why = "is not a number";
    } else if (value > field.max) {
        why = "is above " + Number(field.max);
    } else {
        why = (field.minOpen ? "is not above " : "is below ") + Number(field.min);
    }
    why += ": " + std::string(field.otherwise);
    if (field.failure != 0) why += " with " + std::to_string(field.failure);
    return why;
}

// Every value written against the field's valid values, and fields set for
// a kind of record they do nothing for.
template <class Record>
void CheckRecordValues(const std::vector<Record>& records, KeyGroup group, int Record::*kindMember,
                       const KeyIndex& index, std::vector<Finding>& findings)
{
    const auto kinds = recipe::KindNames(group);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const int kind = record.*kindMember;
        const auto kindName = std::find_if(kinds.begin(), kinds.end(), [&](const auto &k) { return k.value == kind; });
        for (const RecipeField& field : recipe::RecipeFields(group)) {
            const std::string key = std::string(field.prefix) + recipe::IndexSuffix(i);
            const int line = index.LineOf(key, -1);
            if (line < 0) continue;  // a missing key reads as its file default
            const auto& member = [&]() -> const recipe::FieldMember<Record>& {
                if constexpr (std::is_same_v<Record, CRecipeModel>) return field.model;
                else return field.marker;
            }();
            const double value = member.integer ? record.*member.integer : record.*member.real;
            const std::string written = Quote(key + "=" + *index.Value(key));
            if (kindName != kinds.end() && !field.StoredOnly() && !field.ActsOn(kind)) {
                if (!field.IsDefault(value))
                    findings.push_back({line, written + ": " + WithArticle(field.label) + " has no effect on a " +
                                                  std::string(kindName->meaning) + " " +
                                                  std::string(recipe::GroupName(group))});
                continue;
            }
            if (const std::string why = InvalidValue(field, value); !why.empty())
                findings.push_back({line, written + " " + why});
        }
    }
}

// References and expressions of the formulas.
void CheckFormulas(const CRecipeTriangle& read, const KeyIndex& index, std::vector<Finding>& findings)
{
    CRecipeTriangle recipe = read;  // CheckFormulationString takes a pointer to a mutable recipe
    for (std::size_t i = 0; i < recipe.m_RecipeFormula.size(); ++i) {
        const CRecipeFormula& f = recipe.m_RecipeFormula[i];
        const int line =
            index.LineOf("FORMULA_FORMULATION_" + recipe::IndexSuffix(i), index.CountLine(KeyGroup::Formula));
        const std::string name = "formula " + std::to_string(i + 1) +
                                 (f.m_ResultName.empty() ? std::string() : " (" + Quote(f.m_ResultName) + ")") + " '" +
                                 Quote(f.m_Formulation) + "': ";
        CString readable;
        if (CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, &recipe)) {
            const std::string problem = ExpressionProblem(f.m_Formulation, recipe.m_RecipeMarker.size());
            if (!problem.empty())
                findings.push_back(
                    {line, name + problem + ": it will fail with " + std::to_string(status::kFormulaFailed)});
            continue;
        }
        findings.push_back({line, name + "a reference is malformed or names no marker (" +
                                      std::to_string(recipe.GetRecipeMarkerCount()) +
                                      (recipe.GetRecipeMarkerCount() == 1 ? " marker)" : " markers)")});
    }
}

}  // namespace

std::vector<LintFinding> LintLines(const std::vector<std::string>& text, const CQelImageData& model,
                                   const CRecipeTriangle* read)
{
    std::vector<Finding> findings;
    KeyIndex index;
    SplitLines(text, index, findings);
    CheckKeys(index, findings);
    CheckCounts(index, findings);
    if (read) {
        CheckRegions(*read, model, index, findings);
        CheckRecordValues(read->m_RecipeModel, KeyGroup::Model, &CRecipeModel::m_TypeMethod, index, findings);
        CheckRecordValues(read->m_RecipeMarker, KeyGroup::Marker, &CRecipeMarker::m_MeasureType, index, findings);
        CheckFormulas(*read, index, findings);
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
