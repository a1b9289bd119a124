// lint against the recipe-field catalogue, key by key: every key is known,
// every valid value passes, and what the reader would take otherwise than
// written (a value outside the valid ones, a number it reads only in part, a
// key set on a record it does nothing for) is named on its line.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <edgetriangle/framework/NumberText.h>
#include <edgetriangle/recipe/RecipeFields.h>
#include <edgetriangle/recipe/RecipeFile.h>

#include "SampleTool.h"

using namespace edgetriangle::recipe;

namespace {


std::string Text(const RecipeField& field, double value)
{
    if (field.type == KeyType::Integer) return std::to_string(static_cast<long long>(value));
    std::string text = edgetriangle::framework::FormatFixed(value, 8);
    return text;
}

double Valid(const RecipeField& field)
{
    for (const FieldChoice& choice : field.choices)
        if (!field.IsDefault(choice.value)) return choice.value;
    const double step = field.type == KeyType::Real ? 0.5 : 1;
    for (double value : {field.missing + step, field.recordDefault + 2 * step, field.missing - step,
                         field.min + (field.minOpen ? step : 0)})
        if (std::isfinite(value) && field.Accepts(value) && !field.IsDefault(value)) return value;
    return field.missing;
}

// A value the field does not accept, when there is one an int can hold.
bool Invalid(const RecipeField& field, double& value)
{
    if (!field.choices.empty()) {
        int largest = field.choices[0].value;
        for (const FieldChoice& choice : field.choices) largest = std::max(largest, choice.value);
        value = largest + 7;
        return true;
    }
    if (field.max < 1e9) {
        value = field.max + (field.type == KeyType::Real ? 0.5 : 1);
        return true;
    }
    if (field.min > -1e9) {
        value = field.minOpen ? field.min : field.min - 1;
        return true;
    }
    return false;
}

// The first kind of its group a field acts on, and one it does not act on.
int KindFor(const RecipeField& field, bool acting)
{
    for (const FieldChoice& kind : KindNames(field.group))
        if (field.ActsOn(kind.value) == acting) return kind.value;
    return -1;
}

// A recipe with one record per case: each sets the record's kind (the
// marker's measure type, the model's method) and then the field under test.
struct Case {
    const RecipeField* field;
    int kind;
    std::string value;
    int line = 0;
};

std::string RecipeText(std::vector<Case>& cases)
{
    std::map<KeyGroup, int> counts;
    for (const Case& c : cases) ++counts[c.field->group];
    std::vector<std::string> lines = {"MODEL_COUNT=" + std::to_string(counts[KeyGroup::Model]),
                                      "MARKER_COUNT=" + std::to_string(counts[KeyGroup::Marker]), "FORMULA_COUNT=0"};
    std::map<KeyGroup, int> next;
    for (Case& c : cases) {
        const std::string suffix = IndexSuffix(static_cast<std::size_t>(next[c.field->group]++));
        const char* kindKey = c.field->group == KeyGroup::Model ? "MODEL_TYPE_METHOD_" : "MARKER_MEASURE_TYPE_";
        if (c.field->prefix != kindKey) lines.push_back(kindKey + suffix + "=" + std::to_string(c.kind));
        lines.push_back(std::string(c.field->prefix) + suffix + "=" + c.value);
        c.line = static_cast<int>(lines.size());
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// lint's findings, by line.
std::map<int, std::vector<std::string>> Findings(const std::string& out, const std::string& path)
{
    std::map<int, std::vector<std::string>> byLine;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(path + ":", 0) != 0) continue;
        const std::string rest = line.substr(path.size() + 1);
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos || colon == 0 || !std::isdigit(static_cast<unsigned char>(rest[0]))) continue;
        byLine[std::stoi(rest.substr(0, colon))].push_back(rest.substr(colon + 1));
    }
    return byLine;
}

class LintFields : public tool_test::SampleTool {
protected:
    static void SetUpTestSuite() { RenderSample("lint_fields"); }

    static std::map<int, std::vector<std::string>> Lint(const std::string &name, std::vector<Case> &cases,
                                                        int &exitCode)
    {
        const std::string path = Sample(name);
        std::ofstream(path) << RecipeText(cases);
        const tool_test::Outcome run = Exec("lint --recipe " + path);
        exitCode = run.exitCode;
        return Findings(run.out, path);
    }
};

bool NumericRecordField(const RecipeField& field)
{
    return field.group == KeyGroup::Model || field.group == KeyGroup::Marker;
}

TEST_F(LintFields, EveryValidValuePasses)
{
    std::vector<Case> cases;
    for (const RecipeField& field : RecipeFields())
        if (NumericRecordField(field)) {
            const double value = Valid(field);
            const int kind = field.prefix == "MARKER_MEASURE_TYPE_" || field.prefix == "MODEL_TYPE_METHOD_"
                                 ? static_cast<int>(value)
                                 : std::max(0, KindFor(field, true));
            cases.push_back({&field, kind, Text(field, value)});
        }
    int exitCode = 0;
    auto findings = Lint("valid.recipe", cases, exitCode);
    for (const Case& c : cases)
        EXPECT_TRUE(findings[c.line].empty()) << c.field->prefix << "=" << c.value << ": " << findings[c.line][0];
}

TEST_F(LintFields, ValuesOutsideTheValidOnesAreNamed)
{
    std::vector<Case> cases;
    for (const RecipeField& field : RecipeFields()) {
        double value = 0;
        if (NumericRecordField(field) && Invalid(field, value))
            cases.push_back({&field, std::max(0, KindFor(field, true)), Text(field, value)});
    }
    int exitCode = 0;
    auto findings = Lint("invalid.recipe", cases, exitCode);
    EXPECT_EQ(exitCode, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->prefix) + "=" + c.value);
        ASSERT_EQ(findings[c.line].size(), 1u);
        const std::string& finding = findings[c.line][0];
        EXPECT_EQ(finding.find(" " + std::string(c.field->prefix)), 0u) << finding;
        EXPECT_NE(finding.find(std::string(c.field->otherwise)), std::string::npos) << finding;
        if (c.field->failure != 0) {
            EXPECT_NE(finding.find("with " + std::to_string(c.field->failure)), std::string::npos) << finding;
        }
    }
}

TEST_F(LintFields, NumbersTheReaderTakesOnlyInPartAreNamed)
{
    std::vector<Case> cases;
    for (const RecipeField& field : RecipeFields())
        if (NumericRecordField(field))
            cases.push_back({&field, std::max(0, KindFor(field, true)), field.type == KeyType::Real ? "0,5" : "1x"});
    int exitCode = 0;
    auto findings = Lint("partial.recipe", cases, exitCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->prefix) + "=" + c.value);
        bool named = false;
        for (const std::string& finding : findings[c.line])
            named = named || (finding.find("it reads as") != std::string::npos);
        EXPECT_TRUE(named);
    }
}

TEST_F(LintFields, KeysWithoutEffectOnTheirRecordsKindAreNamed)
{
    std::vector<Case> cases;
    for (const RecipeField& field : RecipeFields()) {
        if (!NumericRecordField(field) || field.StoredOnly()) continue;
        const int kind = KindFor(field, false);
        if (kind >= 0) cases.push_back({&field, kind, Text(field, Valid(field))});
    }
    ASSERT_FALSE(cases.empty());
    int exitCode = 0;
    auto findings = Lint("no_effect.recipe", cases, exitCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->prefix) + "=" + c.value);
        ASSERT_EQ(findings[c.line].size(), 1u);
        EXPECT_NE(findings[c.line][0].find("has no effect on a"), std::string::npos) << findings[c.line][0];
    }
}

}  // namespace
