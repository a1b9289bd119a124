// Limits of the recipe-field catalogue that stand for facts of folders the
// recipe folder may not see.
#include <gtest/gtest.h>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/recipe/RecipeFields.h"

using namespace edgetriangle;

TEST(RecipeFieldLimits, RegionsAndMarginsEndAtTheLargestImage)
{
    for (const char* prefix : {"MARKER_ROI_LEFT_", "MARKER_ROI_TOP_", "MARKER_ROI_WIDTH_", "MARKER_ROI_HEIGHT_",
                               "MODEL_LEVEL_RANGE_"}) {
        const recipe::RecipeField* field = recipe::FindRecipeField(prefix);
        ASSERT_NE(field, nullptr) << prefix;
        EXPECT_EQ(field->max, static_cast<double>(imagelib::kMaxImageSide)) << prefix;
    }
}
