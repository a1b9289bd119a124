#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "edgetriangle/records/RecipeTriangle.h"
#include "recipe/RecipeTestSupport.h"

using recipetest::ReadBytes;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

TEST(AngleRangeKey, WrittenAfterTheModelsKeysOnlyWhenNotZero)
{
    const TempFolder folder;
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(CRecipeMarker());
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("plain.rcp")), 1);
    const std::string plain = ReadBytes(folder.Path("plain.rcp"));
    EXPECT_EQ(plain.find("MODEL_ANGLE_RANGE"), std::string::npos);

    recipe.m_RecipeModel[0].m_AngleRange = 37.5;
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("set.rcp")), 1);
    const std::string set = ReadBytes(folder.Path("set.rcp"));
    const std::string line = "MODEL_ANGLE_RANGE_00=37.50000000\n";
    const std::size_t at = set.find("MODEL_LEVEL_RANGE_00=10\n" + line);
    ASSERT_NE(at, std::string::npos);
    std::string stripped = set;
    stripped.erase(at + 24, line.size());
    EXPECT_EQ(stripped, plain);
    EXPECT_EQ(CRecipeTriangle(folder.Path("set.rcp")).m_RecipeModel[0].m_AngleRange, 37.5);
}

TEST(AngleRangeKey, TextReadsAsNoAngleRatherThanAsOff)
{
    const struct {
        const char* value;
        double expected;  // NaN: not a number
    } cases[] = {
        {"180", 180.0}, {" 12.5", 12.5}, {"12.5 ", 12.5}, {"-5", -5.0}, {"0", 0.0},
        {"abc", NAN},   {"", NAN},       {"37deg", NAN},  {"nan", NAN}, {"1,5", NAN},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteBytes(folder.Path("in.rcp"),
                   std::string("MODEL_COUNT=1\nMARKER_COUNT=1\nMODEL_ANGLE_RANGE_00=") + c.value + "\n");
        CRecipeTriangle recipe;
        ASSERT_EQ(recipe.ReadRecipe(folder.Path("in.rcp")), 1);
        const double read = recipe.m_RecipeModel[0].m_AngleRange;
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(read));
        else
            EXPECT_EQ(read, c.expected);
    }
    WriteBytes(folder.Path("missing.rcp"), "MODEL_COUNT=1\nMARKER_COUNT=1\n");
    EXPECT_EQ(CRecipeTriangle(folder.Path("missing.rcp")).m_RecipeModel[0].m_AngleRange, 0.0);
}

}  // namespace
