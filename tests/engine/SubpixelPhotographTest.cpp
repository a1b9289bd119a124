#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "edgetriangle/EdgeTriangle.h"
#include "support/FourierShift.h"
#include "support/Photographs.h"

namespace {

using edgetriangle::test_support::FourierShift;
using edgetriangle::test_support::LoadPhotograph;

CQelImageData Crop(const CQelImageData& image, int x, int y, int w, int h)
{
    CQelImageData out;
    EXPECT_EQ(image.GetSubImage(CRect(x, y, x + w, y + h), &out), 1);
    return out;
}

struct Located {
    CResultModel result;
    CResultModelNote note;
};

Located Locate(CQelImageData& model, CQelImageData& source, int method, int subpixel)
{
    CRecipeModel recipe;
    recipe.m_TypeMethod = method;
    recipe.m_TypeSubpixel = subpixel;
    recipe.m_ScoreThres = 0.5;
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessModel(&model, &source, recipe), 1);
    Located located;
    if (const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u)) located.result = *r;
    EXPECT_EQ(engine.GetResultModelNotes().size(), 1u);
    if (!engine.GetResultModelNotes().empty()) located.note = engine.GetResultModelNotes()[0];
    return located;
}

// A part of a real photograph found in the photograph moved by a known
// sub-pixel amount (exact in the Fourier sense, rounded to 8 bit) must move
// by that amount. The coins' fine, repetitive texture is the hard one.
TEST(SubpixelPhotograph, KnownShiftsComeBack)
{
    const struct Case {
        const char* photograph;
        int left, top;  // of a 200 x 160 piece; the model is its middle 96 x 72
        double dx, dy;
    } cases[] = {
        {"coins", 100, 60, 2.5, -1.5},   {"coins", 20, 120, -0.31, 2.73}, {"coins", 150, 20, 1.25, 0.5},
        {"camera", 150, 150, -2.5, 0.5}, {"camera", 250, 300, 0.7, -2.2}, {"astronaut", 200, 100, 1.5, 1.5},
        {"astronaut", 40, 300, -2.9, 0.45}, {"moon", 150, 200, 0.5, -0.5},  {"brick", 100, 100, -1.75, 2.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.photograph) + " " + std::to_string(c.dx) + " " + std::to_string(c.dy));
        CQelImageData photo;
        ASSERT_TRUE(LoadPhotograph(c.photograph, photo)) << edgetriangle::test_support::PhotographPath(c.photograph);
        const CQelImageData piece = Crop(photo, c.left, c.top, 200, 160);
        CQelImageData model = Crop(piece, 52, 44, 96, 72);
        CQelImageData source = FourierShift(piece, c.dx, c.dy);
        for (int method : {0, 1}) {
            const Located refined = Locate(model, source, method, 1);
            ASSERT_EQ(refined.result.m_Status, 1);
            EXPECT_EQ(refined.note.m_Subpixel, 1) << refined.note.m_SubpixelReason;
            EXPECT_EQ(refined.note.m_SubpixelReason, "");
            // 0.05: the benchmark's worst case over these photographs is 0.013.
            EXPECT_NEAR(refined.result.m_CenterX, 100 + c.dx, 0.05);
            EXPECT_NEAR(refined.result.m_CenterY, 80 + c.dy, 0.05);
        }
    }
}

// The mirrored photograph must give the mirrored centre: x' = W - x.
// (The centre is top-left + size / 2, so a pixel's left edge mirrors to a
// right edge: W - x, not W - 1 - x.)
TEST(SubpixelPhotograph, MirroredPhotographGivesMirroredCentre)
{
    CQelImageData photo;
    ASSERT_TRUE(LoadPhotograph("coins", photo));
    const CQelImageData piece = FourierShift(Crop(photo, 80, 70, 200, 160), 0.37, -0.81);
    CQelImageData mirrored(200, 160, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            int v = 0;
            piece.GetPixelValue(x, y, 0, v);
            mirrored.SetPixelValue(199 - x, y, 0, v);
        }
    CQelImageData model = Crop(photo, 80 + 52, 70 + 44, 96, 72);
    CQelImageData mirroredModel(96, 72, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x) {
            int v = 0;
            model.GetPixelValue(x, y, 0, v);
            mirroredModel.SetPixelValue(95 - x, y, 0, v);
        }
    CQelImageData source = piece;
    const Located original = Locate(model, source, 0, 1);
    const Located flipped = Locate(mirroredModel, mirrored, 0, 1);
    ASSERT_EQ(original.note.m_Subpixel, 1);
    ASSERT_EQ(flipped.note.m_Subpixel, 1);
    EXPECT_NEAR(flipped.result.m_CenterX, 200 - original.result.m_CenterX, 0.02);
    EXPECT_NEAR(flipped.result.m_CenterY, original.result.m_CenterY, 0.02);
}

// Every model result has its note: a centre kept whole says why, one not
// asked for says so, a model not found says what was missing.
TEST(SubpixelPhotograph, NotesSayWhatHappened)
{
    CQelImageData photo;
    ASSERT_TRUE(LoadPhotograph("coins", photo));
    CQelImageData source = Crop(photo, 0, 0, 200, 160);
    CQelImageData corner = Crop(source, 0, 0, 40, 30);
    CQelImageData tiny = Crop(source, 60, 50, 6, 6);
    const Located atCorner = Locate(corner, source, 0, 1);
    EXPECT_EQ(atCorner.result.m_Status, 1);
    EXPECT_EQ(atCorner.note.m_Reason, "");
    EXPECT_EQ(atCorner.note.m_Subpixel, 1);
    // A 6 x 6 model has no pixel left once smoothed and differentiated.
    const Located atTiny = Locate(tiny, source, 0, 1);
    EXPECT_EQ(atTiny.result.m_Status, 1);
    EXPECT_EQ(atTiny.note.m_Subpixel, 0);
    EXPECT_EQ(atTiny.note.m_SubpixelReason, "too few of the template's pixels can be resampled inside the image");
    const Located plain = Locate(corner, source, 0, 0);
    EXPECT_EQ(plain.note.m_Subpixel, -1);
    EXPECT_EQ(plain.note.m_SubpixelReason, "");

    CQelImageData flatModel(40, 30, QEL_DEPTH_8U, 1);
    flatModel.ClearImage(100);
    const Located missing = Locate(flatModel, source, 0, 1);
    EXPECT_EQ(missing.result.m_Status, -9);
    EXPECT_EQ(missing.note.m_Reason, "the best score 0.000 at level 1 is below the threshold 0.500");
    EXPECT_EQ(missing.note.m_Subpixel, -1);
    CQelImageData big(300, 200, QEL_DEPTH_8U, 1);
    const Located tooBig = Locate(big, source, 1, 0);
    EXPECT_EQ(tooBig.result.m_Status, -9);
    EXPECT_EQ(tooBig.note.m_Reason, "the model does not fit inside the searched area at level 2");
}

}  // namespace
