/*
 * Checks what happens around the measurement itself: how a marker's region becomes a window, which
 * regions and images are refused, and how a list of markers turns into a list of records. Each
 * marker in a list gets a record in the same order, whether it succeeds or not, while a missing
 * image or an empty list leaves no records. The return code sums up the call, and the status in
 * each record gives the detail.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// 200 x 40: a bright bar over columns 60..79 on a dark ground.
CQelImageData Scene()
{
    CQelImageData image(200, 40, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 60; x < 80; ++x) image.SetPixelValue(x, y, 0, 100);
    return image;
}

CRecipeMarker Line(int left, int top, int width, int height)
{
    CRecipeMarker marker;
    marker.m_RoiLeft = left;
    marker.m_RoiTop = top;
    marker.m_RoiWidth = width;
    marker.m_RoiHeight = height;
    return marker;
}

// Copied out, so the records survive the engine's next call.
std::vector<CResultMarker> Results(CEdgeTriangle& engine)
{
    return *engine.GetResultTriangle()->GetResultMarker();
}

}  // namespace

TEST(MarkerDispatch, WindowIsTheNextMultipleOfFourAboveTheWidth)
{
    CQelImageData image = Scene();
    // A width that is already a multiple of four moves up as well: (104 / 4 + 1) * 4 = 108.
    const std::pair<int, std::size_t> widths[] = {{100, 104}, {101, 104}, {103, 104}, {104, 108}, {1, 4}};
    for (const auto& [width, window] : widths) {
        CEdgeTriangle engine;
        // The return code is ignored, because a window of 4 columns here holds no edge and yet
        // must leave a profile.
        engine.ProcessMarker(&image, Line(20, 5, width, 10));
        EXPECT_EQ(engine.GetImageData().size(), window) << width;
    }
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessMarker(&image, Line(20, 5, 100, 10)), 1);
    const CResultMarker r = Results(engine).at(0);
    EXPECT_NEAR(r.m_FirstX, 59.5, 1e-9);
    EXPECT_NEAR(r.m_SecondX, 79.5, 1e-9);
}

TEST(MarkerDispatch, RegionsThatCannotBeCut)
{
    CQelImageData image = Scene();
    struct Case {
        int left, top, width, height;
        int status;
    };
    // INT_MAX - 3 is itself a multiple of 4, and the next one no longer fits an int. With left at
    // INT_MAX - 2 it is the right end that overflows. 101 + 100 = 201 passes the 200 columns by
    // one, while 40 + 160 = 200 just fits. The last case fits too, but columns 100..199 miss the
    // bar, so it ends in -15.
    const Case cases[] = {
        {-1, 5, 100, 10, -3},           {20, -1, 100, 10, -3},
        {20, 5, 0, 10, -3},             {20, 5, -1, 10, -3},
        {20, 5, -4, 10, -3},            {20, 5, 100, 0, -3},
        {20, 5, 100, -10, -3},          {20, 5, INT_MAX, 10, -3},
        {20, 5, INT_MAX - 3, 10, -3},   {INT_MAX - 2, 5, 1, 10, -3},
        {INT_MAX, INT_MAX, 1, 1, -3},   {200, 5, 4, 10, -3},
        {20, 35, 100, 10, -3},          {101, 5, 100, 10, -3},
        {20, 5, 100, INT_MAX, -3},      {100, 5, 101, 10, -3},
        // Ending at the image's right edge: the window's extra columns
        // repeat the last one.
        {40, 5, 160, 10, 1},            {100, 30, 100, 10, -15},
    };
    for (const Case& c : cases) {
        CEdgeTriangle engine;
        CRecipeMarker marker = Line(c.left, c.top, c.width, c.height);
        marker.m_MeasureType = 1;  // a refused window is reported before the type is looked at
        if (c.status != -3) marker.m_MeasureType = 0;
        const int code = engine.ProcessMarker(&image, marker);
        ASSERT_EQ(Results(engine).size(), 1u);
        const CResultMarker r = Results(engine)[0];
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.width << " x " << c.height);
        EXPECT_EQ(code, c.status == 1 ? 1 : -10);
        EXPECT_EQ(r.m_Status, c.status);
        if (c.status == -3) {
            // The marker asked for type 1, so a 0 here shows that the refusal came before the type
            // was recorded.
            EXPECT_EQ(r.m_MeasureType, 0);
            EXPECT_EQ(r.m_Length, 0.0);
        }
    }
}

TEST(MarkerDispatch, EveryMarkerGetsItsRecord)
{
    CQelImageData image = Scene();
    CRecipeMarker unknown = Line(20, 5, 100, 10);
    unknown.m_MeasureType = 3;
    const std::vector<CRecipeMarker> markers = {Line(20, 5, 100, 10), Line(20, 5, 30, 10), unknown,
                                                Line(40, 0, 60, 40)};
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessMarker(&image, markers), -10);
    const std::vector<CResultMarker> results = Results(engine);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].m_Status, 1);
    EXPECT_EQ(results[1].m_Status, -15);  // no edge in 20..51
    // Unlike a refused window, an unknown type is written into the record, and the marker after it
    // is measured as usual.
    EXPECT_EQ(results[2].m_Status, -10);
    EXPECT_EQ(results[2].m_MeasureType, 3);
    EXPECT_EQ(results[2].m_Length, 0.0);
    EXPECT_EQ(results[3].m_Status, 1);
    EXPECT_NEAR(results[3].m_CenterX, 69.5, 1e-9);
    EXPECT_EQ(results[3].m_CenterY, 20.0);
    // The profiles describe the last line marker measured.
    EXPECT_EQ(engine.GetEdgeData().size(), 64u);

    // An empty list empties the previous results.
    EXPECT_EQ(engine.ProcessMarker(&image, std::vector<CRecipeMarker>{}), -7);
    EXPECT_TRUE(Results(engine).empty());
}

TEST(MarkerDispatch, MissingImage)
{
    CEdgeTriangle engine;
    CQelImageData image = Scene();
    ASSERT_EQ(engine.ProcessMarker(&image, Line(20, 5, 100, 10)), 1);
    EXPECT_EQ(engine.ProcessMarker(nullptr, Line(20, 5, 100, 10)), -2);
    // The failed call also drops the record of the successful one before it.
    EXPECT_TRUE(Results(engine).empty());
    CQelImageData empty;
    EXPECT_EQ(engine.ProcessMarker(&empty, Line(20, 5, 100, 10)), -2);
}

TEST(MarkerDispatch, ColourImagesAreMeasuredOnTheirBand)
{
    // The bar only in the green channel: band 1 and the luminance see it.
    CQelImageData image(200, 40, QEL_DEPTH_8U, 3);
    for (int y = 0; y < 40; ++y)
        for (int x = 60; x < 80; ++x) image.SetPixelValue(x, y, 1, 200);
    // Bands 0 and 2 are valid but flat, hence -15. Band 4 does not exist and is refused with -3,
    // the status of a region that cannot be cut.
    const std::pair<int, int> bands[] = {{0, -15}, {1, 1}, {2, -15}, {3, 1}, {4, -3}};
    for (const auto& [band, status] : bands) {
        CRecipeMarker marker = Line(20, 5, 100, 10);
        marker.m_TypeBand = band;
        CEdgeTriangle engine;
        engine.ProcessMarker(&image, marker);
        EXPECT_EQ(Results(engine).at(0).m_Status, status) << band;
    }
}
