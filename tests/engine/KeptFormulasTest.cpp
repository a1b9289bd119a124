#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

// The engine parses a recipe's formulas once and keeps them; whatever the
// host changes between calls, and however, the results are those of a fresh
// engine given the recipe as it then stands.
namespace {

// A 128 x 10 band, dark, with bright bars in columns 20..39 and 80..95;
// marker 1 measures the first, marker 2 the second, both along X.
CQelImageData TwoBars()
{
    CQelImageData image(128, 10, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 20; x < 40; ++x) image.SetPixelValue(x, y, 0, 100);
        for (int x = 80; x < 96; ++x) image.SetPixelValue(x, y, 0, 160);
    }
    return image;
}

CRecipeMarker BarMarker(int left)
{
    CRecipeMarker marker;
    marker.m_RoiLeft = left;
    marker.m_RoiTop = 0;
    marker.m_RoiWidth = 60;
    marker.m_RoiHeight = 10;
    return marker;
}

CRecipeFormula Formula(const char* name, const char* formulation)
{
    CRecipeFormula formula;
    formula.m_ResultName = name;
    formula.m_Formulation = formulation;
    return formula;
}

CRecipeTriangle FirstRecipe()
{
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(BarMarker(0));
    recipe.AddRecipeMarker(BarMarker(64));
    recipe.AddRecipeFormula(Formula("width", "[%1_L]"));
    recipe.AddRecipeFormula(Formula("gap", "[%2_F]-[%1_S]"));
    recipe.AddRecipeFormula(Formula("third", "[%3_L]+1"));
    recipe.AddRecipeFormula(Formula("ratio", "[%1_L]/[%2_L]"));
    return recipe;
}

// Status, name and the value's bits of every formula result, in order.
std::string Formulas(const CEdgeTriangle& engine)
{
    std::string text;
    for (const CResultFormula& f : const_cast<CEdgeTriangle&>(engine).GetResultTriangle()->m_ResultFormula) {
        char bits[sizeof f.m_Value];
        std::memcpy(bits, &f.m_Value, sizeof bits);
        text += std::to_string(f.m_Status) + " " + f.m_ResultName + " " + std::string(bits, sizeof bits) + "|";
    }
    return text;
}

// A fresh engine over the recipe `engine` now holds, on the same image.
std::pair<int, std::string> Fresh(CEdgeTriangle& engine, CQelImageData& image)
{
    CEdgeTriangle fresh;
    const CRecipeTriangle& recipe = *engine.GetRecipeTriangle();
    const int code = fresh.ProcessMarkerFormula(&image, recipe.m_RecipeMarker, recipe.m_RecipeFormula);
    return {code, Formulas(fresh)};
}

TEST(KeptFormulas, FollowEveryChangeOfTheRecipeBetweenCalls)
{
    CQelImageData image = TwoBars();
    CQelImageData narrower = TwoBars();
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 26; ++x) narrower.SetPixelValue(x, y, 0, 0);
    CRecipeTriangle other = FirstRecipe();
    other.m_RecipeFormula = {Formula("sum", "[%1_L]+[%2_L]"), Formula("width", "[%1_L]*2")};
    struct Case {
        const char* change;
        std::function<int(CEdgeTriangle&)> run;
        CQelImageData* measured = nullptr;  // the image it measures when not `image`
    };
    auto formulas = [](CEdgeTriangle& e) -> std::vector<CRecipeFormula>& {
        return e.GetRecipeTriangle()->m_RecipeFormula;
    };
    const Case cases[] = {
        {"a formula's text written into the engine's recipe",
         [&](CEdgeTriangle& e) { formulas(e)[0].m_Formulation = "[%1_L]*3"; return e.ProcessMarkerFormula(); }},
        {"one character of a formula changed",
         [&](CEdgeTriangle& e) { formulas(e)[1].m_Formulation[6] = '+'; return e.ProcessMarkerFormula(); }},
        {"a formula added",
         [&](CEdgeTriangle& e) { e.GetRecipeTriangle()->AddRecipeFormula(Formula("twice", "[%2_L]*2")); return e.ProcessMarkerFormula(); }},
        {"a formula removed",
         [&](CEdgeTriangle& e) { e.GetRecipeTriangle()->DelRecipeFormula(0); return e.ProcessMarkerFormula(); }},
        {"two formulas swapped",
         [&](CEdgeTriangle& e) { std::swap(formulas(e)[0], formulas(e)[1]); return e.ProcessMarkerFormula(); }},
        {"only a result's name changed",
         [&](CEdgeTriangle& e) { formulas(e)[0].m_ResultName = "breadth"; return e.ProcessMarkerFormula(); }},
        {"a marker removed: its references name no marker",
         [&](CEdgeTriangle& e) { e.GetRecipeTriangle()->DelRecipeMarker(1); return e.ProcessMarkerFormula(); }},
        {"a marker added: a reference that named none names it",
         [&](CEdgeTriangle& e) { e.GetRecipeTriangle()->AddRecipeMarker(BarMarker(4)); return e.ProcessMarkerFormula(); }},
        {"another image: the same formulas over other values",
         [&](CEdgeTriangle& e) { e.SetImageModel(&narrower); return e.ProcessMarkerFormula(); }, &narrower},
        {"SetRecipeTriangle with another recipe",
         [&](CEdgeTriangle& e) { e.SetRecipeTriangle(other); return e.ProcessMarkerFormula(); }},
        {"other formulas passed to the call",
         [&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(&image, other.m_RecipeMarker, other.m_RecipeFormula); }},
        {"ResetRecipeTriangle, then the markers and formulas of another recipe",
         [&](CEdgeTriangle& e) {
             e.ResetRecipeTriangle();
             return e.ProcessMarkerFormula(&image, other.m_RecipeMarker, other.m_RecipeFormula);
         }},
        {"the engine assigned from one that kept other formulas",
         [&](CEdgeTriangle& e) {
             CEdgeTriangle donor;
             donor.SetImageModel(&image);
             donor.SetRecipeTriangle(other);
             EXPECT_EQ(donor.ProcessMarkerFormula(), 1);
             e = donor;
             return e.ProcessMarkerFormula();
         }},
    };
    for (const Case& c : cases) {
        CEdgeTriangle engine;
        engine.SetImageModel(&image);
        engine.SetRecipeTriangle(FirstRecipe());
        ASSERT_EQ(engine.ProcessMarkerFormula(), 1) << c.change;
        ASSERT_EQ(engine.ProcessMarkerFormula(), 1) << c.change;  // the kept formulas in use
        const std::string before = Formulas(engine);
        const int code = c.run(engine);
        const std::pair<int, std::string> expected = Fresh(engine, c.measured != nullptr ? *c.measured : image);
        EXPECT_NE(expected.second, before) << c.change << ": the change shows in the results";
        EXPECT_EQ(code, expected.first) << c.change;
        EXPECT_EQ(Formulas(engine), expected.second) << c.change;
    }
}

TEST(KeptFormulas, AreAnEnginesOwnOnEveryThread)
{
    CQelImageData image = TwoBars();
    const char* const texts[] = {"[%1_L]", "[%2_L]-[%1_L]", "[%1_F]*[%2_S]", "[%2_C]/[%1_C]", "[%1_L]+[%2_L]"};
    constexpr int kThreads = 5, kCalls = 40;
    // Each thread's engine changes its formula every few calls; the fresh
    // engines' results for each formula, made beforehand, are the truth.
    std::vector<std::string> truth;
    for (const char* text : texts) {
        CRecipeTriangle recipe = FirstRecipe();
        recipe.m_RecipeFormula = {Formula("f", text)};
        CEdgeTriangle fresh;
        EXPECT_EQ(fresh.ProcessMarkerFormula(&image, recipe.m_RecipeMarker, recipe.m_RecipeFormula), 1);
        truth.push_back(Formulas(fresh));
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CQelImageData own = image;
            CEdgeTriangle engine;
            engine.SetImageModel(&own);
            CRecipeTriangle recipe = FirstRecipe();
            recipe.m_RecipeFormula = {Formula("f", texts[t])};
            engine.SetRecipeTriangle(recipe);
            for (int call = 0; call < kCalls; ++call) {
                const int which = (t + call / 3) % kThreads;
                engine.GetRecipeTriangle()->m_RecipeFormula[0].m_Formulation = texts[which];
                if (engine.ProcessMarkerFormula() != 1 || Formulas(engine) != truth[static_cast<std::size_t>(which)])
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
