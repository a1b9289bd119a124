// One engine kept across calls gives what fresh engines give, whatever
// changed in between: the model image (by every route a host has), the
// recipe, the source's size; and engines on several threads at once.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TexturedImage.h"

using edgetriangle::test_support::Cut;
using edgetriangle::test_support::Texture;

namespace {

// Every number of the results, bit for bit.
std::string Fingerprint(int code, const CResultTriangle& r)
{
    // %a prints a double in hexadecimal without rounding, so results that differ in the last bit
    // give different texts. Each record adds a line, so a missing or extra record shows too.
    std::string text = "code " + std::to_string(code) + "\n";
    char line[512];
    for (const CResultModel& m : r.m_ResultModel) {
        std::snprintf(line, sizeof line, "model %d %a %a %a %d %d %d %d\n", m.m_Status, m.m_Score, m.m_CenterX,
                      m.m_CenterY, m.m_Left, m.m_Top, m.m_Right, m.m_Bottom);
        text += line;
    }
    for (const CResultMarker& m : r.m_ResultMarker) {
        std::snprintf(line, sizeof line, "marker %d %a %a %a %a %a %a %a\n", m.m_Status, m.m_CenterX, m.m_CenterY,
                      m.m_Length, m.m_FirstX, m.m_FirstY, m.m_SecondX, m.m_SecondY);
        text += line;
    }
    for (const CResultFormula& f : r.m_ResultFormula) {
        std::snprintf(line, sizeof line, "formula %d %a\n", f.m_Status, f.m_Value);
        text += line;
    }
    return text;
}

CRecipeModel Model(int method, int first, int second, double stop = 0.95)
{
    CRecipeModel m;
    m.m_TypeMethod = method;
    m.m_LevelFirst = first;
    m.m_LevelSecond = second;
    m.m_ScoreStop = stop;
    m.m_ScoreThres = 0.5;
    return m;
}

// Several models over every level, a marker and a formula.
CRecipeTriangle Recipe()
{
    // The models differ in method, levels and stop score, so one run has to work with several
    // settings for the same model image. The formula reads the marker's centre, which ties the
    // third stage to the second.
    CRecipeTriangle r;
    r.AddRecipeModel(Model(1, 3, 1));
    r.AddRecipeModel(Model(0, 1, 1));
    r.AddRecipeModel(Model(1, 4, 2, 1.0));
    r.AddRecipeModel(Model(1, 2, 1, 0.0));
    CRecipeMarker marker;
    marker.m_RoiLeft = 4;
    marker.m_RoiTop = 4;
    marker.m_RoiWidth = 30;
    marker.m_RoiHeight = 20;
    marker.m_EdgeSearchType = 1;
    r.AddRecipeMarker(marker);
    CRecipeFormula formula;
    formula.m_ResultName = "c";
    formula.m_Formulation = "[%1_C]";
    r.AddRecipeFormula(formula);
    return r;
}

// source has to stay the first member: members are initialised in declaration order, and both cuts
// read it. The cuts differ in size as well as in content.
struct Scene {
    CQelImageData source = Texture(233, 171, 5);
    CQelImageData a = Cut(source, 48, 40, 72, 56);
    CQelImageData b = Cut(source, 120, 96, 80, 64);
};

// The engine lives for one call, so nothing from an earlier one can reach the result; this text is
// the reference for Kept.
std::string Fresh(CQelImageData& model, CQelImageData& source, const CRecipeTriangle& recipe)
{
    CEdgeTriangle engine;
    const int code = engine.ProcessTriangle(&model, &source, recipe);
    return Fingerprint(code, *engine.GetResultTriangle());
}

// The results of earlier calls' stages that did not run this time stay
// (as documented); they are dropped first, the kept model data are not.
std::string Kept(CEdgeTriangle& engine, CQelImageData& model, CQelImageData& source, const CRecipeTriangle& recipe)
{
    engine.ResetResultTriangle();
    const int code = engine.ProcessTriangle(&model, &source, recipe);
    return Fingerprint(code, *engine.GetResultTriangle());
}

}  // namespace

TEST(ModelCache, ModelsABThenAGiveTheResultsOfFreshEngines)
{
    Scene s;
    const CRecipeTriangle recipe = Recipe();
    const std::string a = Fresh(s.a, s.source, recipe), b = Fresh(s.b, s.source, recipe);
    // These guards keep the comparisons meaningful: equal texts would hide a mix-up of the models,
    // and without a status of 1 only failures would be compared.
    ASSERT_NE(a, b);
    ASSERT_NE(a.find("model 1 "), std::string::npos) << a;
    CEdgeTriangle engine;
    // The order A, A, B runs twice, so the engine meets an unchanged model, a changed one and, in
    // the second round, the return to an earlier one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Kept(engine, s.a, s.source, recipe), a);
        EXPECT_EQ(Kept(engine, s.a, s.source, recipe), a);
        EXPECT_EQ(Kept(engine, s.b, s.source, recipe), b);
    }
    // Through the engine's own model image.
    ASSERT_EQ(engine.SetImageModel(&s.a), 1);
    engine.ResetResultTriangle();
    EXPECT_EQ(Fingerprint(engine.ProcessTriangle(&s.source, recipe), *engine.GetResultTriangle()), a);
    ASSERT_EQ(engine.SetImageModel(&s.b), 1);
    engine.ResetResultTriangle();
    EXPECT_EQ(Fingerprint(engine.ProcessTriangle(&s.source, recipe), *engine.GetResultTriangle()), b);
}

TEST(ModelCache, EveryWayOfChangingTheModelIsSeen)
{
    Scene s;
    const CRecipeTriangle recipe = Recipe();
    const std::string pathA = ::testing::TempDir() + "model-cache-a.pgm";
    ASSERT_EQ(s.a.SaveImage(pathA), 1);
    struct Case {
        const char* route;
        std::function<void(CQelImageData&)> change;
    };
    // Each change acts on the same object, so its address cannot reveal it, and often the size
    // stays too. 255 - v never equals an integer v, and flipping a bit always alters the byte. The
    // assigned cut is shifted by one column but is still 72 x 56.
    const Case cases[] = {
        {"SetPixelValue", [](CQelImageData& m) { m.SetPixelValue(5, 7, 0, 255 - [&] { int v = 0; m.GetPixelValue(5, 7, 0, v); return v; }()); }},
        {"GetImageBuffer", [](CQelImageData& m) { m.GetImageBuffer()[3 * m.GetWidthStep() + 9] ^= 0x40; }},
        {"ClearImage", [](CQelImageData& m) { m.ClearImage(17); }},
        {"LoadImageA", [&](CQelImageData& m) { ASSERT_EQ(m.LoadImageA(pathA), 1); }},
        {"CopyImageFrom", [&](CQelImageData& m) { m.CopyImageFrom(&s.b); }},
        {"assignment", [&](CQelImageData& m) { m = Cut(s.source, 49, 40, 72, 56); }},
        {"CreateImage", [](CQelImageData& m) { m.CreateImage(72, 56, QEL_DEPTH_8U, 1); }},
    };
    for (const Case& c : cases) {
        CQelImageData model = s.a;
        // Start from another model, so that LoadImageA changes something.
        if (std::string(c.route) == "LoadImageA") model = s.b;
        CEdgeTriangle engine;
        // This run fills the engine from the unchanged model; without it the comparison after the
        // change would start from an empty engine and prove nothing.
        EXPECT_EQ(Kept(engine, model, s.source, recipe), Fresh(model, s.source, recipe)) << c.route;
        c.change(model);
        EXPECT_EQ(Kept(engine, model, s.source, recipe), Fresh(model, s.source, recipe)) << c.route;
    }
    std::remove(pathA.c_str());
}

TEST(ModelCache, RecipeChangesAndSourceSizesAreSeen)
{
    Scene s;
    CEdgeTriangle engine;
    // The recipe changes under a kept model: other levels, band, method.
    CRecipeTriangle recipe = Recipe();
    EXPECT_EQ(Kept(engine, s.a, s.source, recipe), Fresh(s.a, s.source, recipe));
    recipe.m_RecipeModel[0].m_LevelFirst = 4;
    recipe.m_RecipeModel[1].m_TypeBand = 0;
    recipe.m_RecipeModel[2].m_TypeMethod = 0;
    recipe.m_RecipeModel[3].m_LevelRange = 3;
    EXPECT_EQ(Kept(engine, s.a, s.source, recipe), Fresh(s.a, s.source, recipe));
    recipe.m_RecipeModel[1].m_TypeBand = 7;  // refused: -4
    EXPECT_EQ(Kept(engine, s.a, s.source, recipe), Fresh(s.a, s.source, recipe));
    // A source that changes size every call, down to smaller than the model.
    const CRecipeTriangle full = Recipe();
    // The model is 72 columns wide: a source of 73 still holds it, one of 60 does not, and the
    // final 233 checks that the engine recovers after a source that was too small.
    for (const int w : {233, 200, 121, 180, 73, 60, 233}) {
        CQelImageData source = Cut(s.source, 0, 0, w, w > 100 ? 171 : 120);
        EXPECT_EQ(Kept(engine, s.a, source, full), Fresh(s.a, source, full)) << w;
    }
}

TEST(ModelCache, EnginesOnSeveralThreadsAtOnce)
{
    Scene s;
    const CRecipeTriangle recipe = Recipe();
    CQelImageData smaller = Cut(s.source, 10, 5, 190, 150);
    CQelImageData* models[] = {&s.a, &s.b};
    CQelImageData* sources[] = {&s.source, &smaller};
    // Filled before the threads start and only read by them, so it needs no lock.
    std::string expected[2][2];
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 2; ++k) expected[m][k] = Fresh(*models[m], *sources[k], recipe);
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write to the same element; they are read after the
    // joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, since the loop goes on changing it while threads run. The rest
        // is captured by reference and outlives the threads because of the joins below.
        threads.emplace_back([&, t] {
            // Each thread its own engine and its own copies of the images.
            CQelImageData mine[2] = {*models[0], *models[1]};
            CQelImageData where[2] = {*sources[0], *sources[1]};
            CEdgeTriangle engine;
            for (int i = 0; i < 12; ++i) {
                // Thread t changes model every t + 1 calls: thread 0 on each call, thread 3 after
                // calls 0 to 3 and again after 4 to 7. The source alternates on every call,
                // starting with the second one in odd threads.
                const int m = (i / (t + 1)) % 2, k = (i + t) % 2;
                if (Kept(engine, mine[m], where[k], recipe) != expected[m][k]) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
