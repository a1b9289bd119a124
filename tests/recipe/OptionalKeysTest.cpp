/*
 * Covers two recipe keys, MODEL_TYPE_SUBPIXEL and MARKER_TYPE_CONTOUR, that are written only when
 * their value is not zero. A recipe that does not use them therefore gives the same bytes as if
 * the keys did not exist, and a file without them reads as zero. The tests write and read real
 * files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "edgetriangle/records/RecipeTriangle.h"
#include "recipe/RecipeTestSupport.h"

using recipetest::ReadBytes;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

CRecipeTriangle ReadText(const TempFolder& folder, const std::string& text)
{
    const std::string path = folder.Path("in.rcp");
    WriteBytes(path, text);
    CRecipeTriangle recipe;
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot be used in a function
    // that returns a recipe.
    EXPECT_EQ(recipe.ReadRecipe(path), 1);
    return recipe;
}

TEST(OptionalKeys, WrittenOnlyWhenNotZero)
{
    const TempFolder folder;
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(CRecipeMarker());
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("plain.rcp")), 1);
    const std::string plain = ReadBytes(folder.Path("plain.rcp"));
    // The marker's own MARKER_TYPE_SUBPIXEL_00 is 1 by default, so this search does not hit it.
    EXPECT_EQ(plain.find("SUBPIXEL_00=0"), std::string::npos);
    EXPECT_EQ(plain.find("MODEL_TYPE_SUBPIXEL"), std::string::npos);
    EXPECT_EQ(plain.find("MARKER_TYPE_CONTOUR"), std::string::npos);

    recipe.m_RecipeModel[0].m_TypeSubpixel = 1;
    // A negative value counts as set; the test is for zero, not for positive.
    recipe.m_RecipeMarker[0].m_TypeContour = -3;
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("set.rcp")), 1);
    const std::string set = ReadBytes(folder.Path("set.rcp"));
    // Each after the last key of its record, the rest of the file unchanged.
    const std::size_t model = set.find("MODEL_LEVEL_RANGE_00=10\nMODEL_TYPE_SUBPIXEL_00=1\n");
    const std::size_t marker = set.find("MARKER_ROI_HEIGHT_00=-1\nMARKER_TYPE_CONTOUR_00=-3\n");
    EXPECT_NE(model, std::string::npos);
    EXPECT_NE(marker, std::string::npos);
    std::string stripped = set;
    // Cuts the two optional lines out again: 24 is the length of the line before each, 26 and 25
    // are their own lengths, line end included. The marker comes later in the file and goes first,
    // so that the model's position stays valid.
    stripped.erase(marker + 24, 26);
    stripped.erase(model + 24, 25);
    EXPECT_EQ(stripped, plain);

    const CRecipeTriangle read(folder.Path("set.rcp"));
    ASSERT_EQ(read.m_RecipeModel.size(), 1u);
    ASSERT_EQ(read.m_RecipeMarker.size(), 1u);
    EXPECT_EQ(read.m_RecipeModel[0].m_TypeSubpixel, 1);
    EXPECT_EQ(read.m_RecipeMarker[0].m_TypeContour, -3);
}

TEST(OptionalKeys, ReadLikeEveryOtherInteger)
{
    const struct {
        const char* value;
        int read;
    } cases[] = {
        {"1", 1}, {"0", 0}, {"abc", 0}, {"", 0}, {"2x", 2}, {"1`0", 10},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CRecipeTriangle recipe =
            ReadText(folder, std::string("MODEL_COUNT=1\nMARKER_COUNT=1\nMODEL_TYPE_SUBPIXEL_00=") + c.value +
                                 "\nMARKER_TYPE_CONTOUR_00=" + c.value + "\n");
        EXPECT_EQ(recipe.m_RecipeModel[0].m_TypeSubpixel, c.read);
        EXPECT_EQ(recipe.m_RecipeMarker[0].m_TypeContour, c.read);
    }
    // With the keys absent the result is 0, the value that is never written, so leaving them out
    // loses nothing.
    const CRecipeTriangle missing = ReadText(folder, "MODEL_COUNT=1\nMARKER_COUNT=1\n");
    EXPECT_EQ(missing.m_RecipeModel[0].m_TypeSubpixel, 0);
    EXPECT_EQ(missing.m_RecipeMarker[0].m_TypeContour, 0);
}

}  // namespace
