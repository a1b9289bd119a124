// `edgetriangle keys`: the recipe-field catalogue as the README shows it and
// as the teach page reads it.
#include <string>

#include <nlohmann/json.hpp>

#include <edgetriangle/recipe/RecipeFields.h>

#include "SampleTool.h"

using namespace edgetriangle::recipe;

namespace {

class KeysCommand : public tool_test::SampleTool {
protected:
    static void SetUpTestSuite() { RenderSample("keys_command"); }
};

TEST_F(KeysCommand, TheReadmeTableIsTheCatalogue)
{
    const tool_test::Outcome run = Exec("keys");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string readme = tool_test::Slurp(EDGETRIANGLE_README);
    const std::string begin = "<!-- recipe keys: scripts/readme-keys -->\n", end = "<!-- end of recipe keys -->";
    const std::size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), run.out)
        << "the README's key table differs from the catalogue: run scripts/readme-keys";
}

TEST_F(KeysCommand, TheJsonListsEveryKeyWithItsDefaultsAndValidValues)
{
    const tool_test::Outcome run = Exec("keys --format json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json listed = nlohmann::json::parse(run.out);
    const auto fields = RecipeFields();
    ASSERT_EQ(listed["fields"].size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const nlohmann::json& j = listed["fields"][i];
        const RecipeField& field = fields[i];
        SCOPED_TRACE(std::string(field.prefix));
        EXPECT_EQ(j["key"], field.prefix);
        EXPECT_EQ(j["member"], field.member);
        EXPECT_EQ(j["opt_in"], field.optIn);
        if (field.type != KeyType::Text) {
            EXPECT_EQ(j["missing"].get<double>(), field.missing);
            EXPECT_EQ(j["default"].get<double>(), field.recordDefault);
        }
        EXPECT_EQ(j.contains("choices"), !field.choices.empty());
        for (std::size_t c = 0; c < field.choices.size(); ++c) {
            EXPECT_EQ(j["choices"][c][0], field.choices[c].value);
            EXPECT_EQ(j["choices"][c][1], field.choices[c].meaning);
        }
        if (j.contains("min")) {
            EXPECT_EQ(j["min"].get<double>(), field.min);
        }
        if (j.contains("max")) {
            EXPECT_EQ(j["max"].get<double>(), field.max);
        }
        if (j.contains("kinds")) {
            for (const auto& kind : j["kinds"]) EXPECT_TRUE(field.ActsOn(kind.get<int>()));
        }
    }
    EXPECT_EQ(listed["groups"]["marker"]["count"], "MARKER_COUNT");
}

}  // namespace
