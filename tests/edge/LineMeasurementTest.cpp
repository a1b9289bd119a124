/*
 * Checks what line measurement does before any measuring: which bands and markers it turns down,
 * with which code, and that the caller's profiles are then emptied while the result keeps its
 * values. A table also pins down the window width worked out for a marker, up to the limits of
 * int.
 */
#include <gtest/gtest.h>

#include <vector>

#include "edgetriangle/edge/LineMeasurement.h"
#include "edgetriangle/edge/MarkerWindow.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"

namespace edge = edgetriangle::edge;

namespace {

// Each vector starts with one element, so Empty() holds only if the call really cleared all four.
// Refs() gives access to these members, so the object has to outlive the call.
struct Profiles {
    std::vector<double> image{1.0}, data{1.0};
    std::vector<int> types{1};
    std::vector<CEdgeResult> edges{CEdgeResult()};
    edge::LineProfiles Refs() { return {image, data, types, edges}; }
    bool Empty() const { return image.empty() && data.empty() && types.empty() && edges.empty(); }
};

}  // namespace

TEST(LineMeasurement, BandsThatAreNotEightBitGreyAreNotRead)
{
    CQelImageData colour(64, 10, QEL_DEPTH_8U, 3);
    CQelImageData wide(64, 10, QEL_DEPTH_16S, 1);
    CQelImageData empty;
    for (CQelImageData* band : {&colour, &wide, &empty}) {
        // The same unreadable band gives a different code depending on the preprocess type.
        for (const auto& [preprocess, code] : {std::pair{0, -15}, {1, -17}}) {
            CRecipeMarker marker;
            marker.m_TypePreprocess = preprocess;
            CResultMarker result;
            result.m_Length = 3.0;
            Profiles p;
            EXPECT_EQ(edge::MeasureLine(*band, &marker, result, p.Refs()), code);
            EXPECT_TRUE(p.Empty());
            EXPECT_EQ(result.m_Length, 3.0);
        }
    }
    CQelImageData grey(64, 10, QEL_DEPTH_8U, 1);
    CResultMarker result;
    Profiles p;
    EXPECT_EQ(edge::MeasureLine(grey, nullptr, result, p.Refs()), -10);
    EXPECT_TRUE(p.Empty());
}

TEST(LineMeasurement, MarkerWindowWidth)
{
    struct Case {
        int left, top, width, height;
        bool cut;
        // The width goes up to the next multiple of 4, and a full step further if it already is
        // one: 103 gives 104, 104 gives 108.
        int window;
    };
    // A 300 x 50 image.
    const Case cases[] = {
        {0, 0, 100, 10, true, 104},  {0, 0, 101, 10, true, 104}, {0, 0, 103, 10, true, 104},
        {0, 0, 104, 10, true, 108},  {0, 0, 1, 1, true, 4},       {200, 40, 100, 10, true, 104},
        {201, 0, 100, 10, false, 0}, {0, 41, 100, 10, false, 0},  {0, 0, 0, 10, false, 0},
        {0, 0, -3, 10, false, 0},    {0, 0, 10, 0, false, 0},     {-1, 0, 10, 10, false, 0},
        {0, -1, 10, 10, false, 0},
    };
    for (const Case& c : cases) {
        int window = 0;
        EXPECT_EQ(edge::MarkerWindowWidth(c.left, c.top, c.width, c.height, 300, 50, window), c.cut)
            << c.left << ", " << c.top << ", " << c.width << " x " << c.height;
        if (c.cut) {
            EXPECT_EQ(window, c.window);
        }
    }
    int window = 0;
    // Near the int limit the padded width counts too. A width of 8 pads to 12, so a left edge of
    // INT32_MAX - 8 would overflow, while INT32_MAX - 12 just fits.
    EXPECT_FALSE(edge::MarkerWindowWidth(0, 0, INT32_MAX, 1, INT32_MAX, 1, window));
    EXPECT_FALSE(edge::MarkerWindowWidth(INT32_MAX - 8, 0, 8, 1, INT32_MAX, 1, window));
    EXPECT_TRUE(edge::MarkerWindowWidth(INT32_MAX - 12, 0, 8, 1, INT32_MAX, 1, window));
    EXPECT_EQ(window, 12);
}
