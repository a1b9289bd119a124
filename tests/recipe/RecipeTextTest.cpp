#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "edgetriangle/recipe/RecipeListEntries.h"
#include "edgetriangle/recipe/RecipeText.h"
#include "recipe/RecipeTestSupport.h"

namespace recipe = edgetriangle::recipe;
using recipetest::Lines;
using recipetest::ReadBytes;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

// The text is the file's bytes, both ways.
TEST(RecipeText, IsTheFileBothWays)
{
    TempFolder folder;
    CRecipeTriangle recipe;
    CRecipeMarker marker;
    marker.m_RoiLeft = 17;
    marker.m_EdgePosiThres = 2.5;
    recipe.AddRecipeMarker(marker);
    CRecipeFormula formula;
    formula.m_ResultName = "Width";
    formula.m_Formulation = "[%1_L]*2";
    recipe.AddRecipeFormula(formula);
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("part.recipe")), 1);

    std::string text;
    ASSERT_TRUE(recipe::RecipeToText(recipe, text));
    EXPECT_EQ(text, ReadBytes(folder.Path("part.recipe")));
    CRecipeTriangle read, file;
    ASSERT_TRUE(recipe::RecipeFromText(text, read));
    ASSERT_EQ(file.ReadRecipe(folder.Path("part.recipe")), 1);
    std::string again;
    ASSERT_TRUE(recipe::RecipeToText(read, again));
    EXPECT_EQ(again, text);
    EXPECT_EQ(read.GetRecipeMarker(0u)->m_RoiLeft, 17);
    EXPECT_EQ(read.GetRecipeFormula(0u)->m_Formulation, "[%1_L]*2");

    CRecipeTriangle refused = read;
    EXPECT_FALSE(recipe::RecipeFromText("MARKER_COUNT=100001\n", refused));
    EXPECT_EQ(refused.GetRecipeMarkerCount(), 0u);
    formula.m_ResultName = "two\nlines";
    recipe.AddRecipeFormula(formula);
    EXPECT_FALSE(recipe::RecipeToText(recipe, text));
}

TEST(RecipeText, NumbersAsTheReaderReadsThem)
{
    const struct {
        const char* text;
        int integer;
        double real;
        std::size_t consumed;
    } cases[] = {
        {"12", 12, 12.0, 2},          {" -7x", -7, -7.0, 3},          {"2.5e1", 2, 25.0, 5},
        {"0x10", 0, 16.0, 4},         {"99999999999", INT_MAX, 99999999999.0, 11},
        {"-99999999999", INT_MIN, -99999999999.0, 12},              {"", 0, 0.0, 0},
        {"1,5", 1, 1.0, 1},
    };
    for (const auto& c : cases) {
        std::size_t consumed = 99;
        EXPECT_EQ(recipe::ParseRecipeInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(recipe::ParseRecipeReal(c.text, &consumed), c.real) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_EQ(recipe::FormatRecipeReal(2.5), "2.50000000");
    EXPECT_EQ(recipe::FormatRecipeReal(-1.0 / 3.0), "-0.33333333");
    EXPECT_EQ(recipe::IndexSuffix(0), "00");
    EXPECT_EQ(recipe::IndexSuffix(7), "07");
    EXPECT_EQ(recipe::IndexSuffix(123), "123");
}

// The entries a list counts, with what each names, whether its recipe
// file reads or not.
TEST(RecipeListEntries, EveryCountedEntry)
{
    TempFolder folder;
    const std::string list = folder.Path("list.ini");
    WriteBytes(list, Lines({"RECIPE_COUNT=3", "RECIPE_NAME_00=first", "RECIPE_RECIPE_FILE_00=a.recipe",
                            "RECIPE_NAME_01=second", "RECIPE_RECIPE_FILE_02=../c.recipe",
                            "RECIPE_RECIPE_FILE_03=beyond.recipe"}));
    std::vector<recipe::RecipeListEntry> entries;
    ASSERT_TRUE(recipe::ReadRecipeListEntries(list, entries));
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* name;
        const char* file;
        bool hasFile;
    } expected[] = {{"first", "a.recipe", true}, {"second", "", false}, {"", "../c.recipe", true}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name) << i;
        EXPECT_EQ(entries[i].recipeFile, expected[i].file) << i;
        EXPECT_EQ(entries[i].hasRecipeFile, expected[i].hasFile) << i;
    }

    for (const std::string count : {"RECIPE_COUNT=-4", "RECIPE_NAME_00=x", "RECIPE_COUNT=100001"}) {
        WriteBytes(list, Lines({count}));
        entries.assign(2, {});
        EXPECT_EQ(recipe::ReadRecipeListEntries(list, entries), count != "RECIPE_COUNT=100001") << count;
        EXPECT_TRUE(entries.empty()) << count;
    }
    entries.assign(2, {});
    EXPECT_FALSE(recipe::ReadRecipeListEntries(folder.Path("missing.ini"), entries));
    EXPECT_TRUE(entries.empty());
}

}  // namespace
