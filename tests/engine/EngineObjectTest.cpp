#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

// Allocation failure on demand: the allocation after the next
// g_allocationsLeft ones throws. The replaced pair is malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
// Minus 1 switches the failure off. With 2, two allocations succeed while the count falls to 0,
// and the third throws.
long g_allocationsLeft = -1;
bool g_allocationFailed = false;
}  // namespace

void* operator new(std::size_t size)
{
    if (g_allocationsLeft == 0) {
        // Switched off before throwing, so only one allocation fails and the code that handles the
        // failure can allocate again.
        g_allocationsLeft = -1;
        g_allocationFailed = true;
        throw std::bad_alloc();
    }
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The throwing form does the counting; its exception becomes the null result that nothrow
    // callers expect, and g_allocationFailed is set all the same.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

// These delete forms end in free because the operators above take their memory from malloc; a form
// left to the library could hand it to another heap.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

CQelImageData Noise(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    CQelImageData img(width, height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.SetPixelValue(x, y, 0, static_cast<int>(rng() % 256));
    return img;
}

CQelImageData Cut(const CQelImageData& img, int x, int y, int w, int h)
{
    CQelImageData out;
    // CRect takes left, top, right and bottom, hence x + w and y + h. EXPECT is used because
    // ASSERT returns without a value and does not compile in a function that returns one.
    EXPECT_EQ(img.GetSubImage(CRect(x, y, x + w, y + h), &out), 1);
    return out;
}

// The left edge is the one field that varies, so it serves as a tag showing which marker ended up
// in the engine.
CRecipeMarker Marker(int left)
{
    CRecipeMarker m;
    m.m_RoiLeft = left;
    m.m_RoiTop = 0;
    m.m_RoiWidth = 10;
    m.m_RoiHeight = 5;
    return m;
}

CRecipeFormula Formula(const char* name)
{
    CRecipeFormula f;
    f.m_ResultName = name;
    f.m_Formulation = "[%1_C]";
    return f;
}

// One model, two markers, one formula: the lists' sizes tell them apart.
CRecipeTriangle Complete()
{
    CRecipeTriangle r;
    r.AddRecipeModel(CRecipeModel());
    r.AddRecipeMarker(Marker(1));
    r.AddRecipeMarker(Marker(2));
    r.AddRecipeFormula(Formula("f"));
    return r;
}

struct Counts {
    unsigned models, markers, formulas;
    bool operator==(const Counts&) const = default;
};

Counts Of(CEdgeTriangle& e)
{
    CRecipeTriangle* r = e.GetRecipeTriangle();
    return Counts{r->GetRecipeModelCount(), r->GetRecipeMarkerCount(), r->GetRecipeFormulaCount()};
}


// A noisy scene with a bright bar; the model cut from it holds the bar in
// its columns 15..29, so a line marker finds two edges in the model frame.
CQelImageData BarScene()
{
    CQelImageData img = Noise(120, 90, 3);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            int v = 0;
            img.GetPixelValue(x, y, 0, v);
            // Dividing by 16 brings the noise down to 0..15, so the bar at 200 stands at least 185
            // above its surroundings.
            img.SetPixelValue(x, y, 0, (x >= 45 && x < 60 && y >= 20 && y < 44) ? 200 : v / 16);
        }
    return img;
}

// The region starts at (2, 2) and reaches past columns 15 and 30, the two sides of the bar, while
// staying inside the 40 x 24 model image.
CRecipeMarker BarMarker()
{
    CRecipeMarker m;
    m.m_RoiLeft = 2;
    m.m_RoiTop = 2;
    m.m_RoiWidth = 34;
    m.m_RoiHeight = 20;
    return m;
}

class EngineObject : public ::testing::Test {
protected:
    // Members are built in declaration order and model is cut from source, so source has to come
    // first. Each test gets a fresh fixture, which lets a test overwrite these images.
    CQelImageData source = Noise(120, 90, 1);
    CQelImageData model = Cut(source, 30, 20, 40, 24);
    CQelImageData elsewhere = Noise(40, 24, 2);  // found nowhere in the source
};

}  // namespace

TEST_F(EngineObject, ImagesAreCopiedAndKept)
{
    CEdgeTriangle engine;
    // Missing inputs are reported in a fixed order: -1 without a model image, then -2 without a
    // source image, then -6 without recipe models.
    EXPECT_EQ(engine.ProcessModel(), -1);
    CQelImageData empty;
    EXPECT_EQ(engine.SetImageModel(nullptr), 0);
    EXPECT_EQ(engine.SetImageModel(&empty), 0);
    EXPECT_EQ(engine.SetImageModel(&model), 1);
    EXPECT_EQ(engine.ProcessModel(), -2);
    EXPECT_EQ(engine.SetImageSource(&source), 1);
    EXPECT_EQ(engine.ProcessModel(), -6);

    engine.GetRecipeTriangle()->AddRecipeModel(CRecipeModel());
    // The engine holds copies: changing or dropping the originals changes nothing,
    // and neither do refused setters.
    model = elsewhere;
    source.ReleaseImage();
    EXPECT_EQ(engine.SetImageSource(&source), 0);
    EXPECT_EQ(engine.SetImageModel(nullptr), 0);
    // By now source is empty and model holds other noise, so finding the match at 30 proves that
    // the engine works on its own copies.
    ASSERT_EQ(engine.ProcessModel(), 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Left, 30);

    // Copies carry images, recipe and results of their own.
    CEdgeTriangle copy(engine);
    CEdgeTriangle assigned;
    assigned = engine;
    engine.Reset();
    EXPECT_EQ(Of(engine), (Counts{0, 0, 0}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 0u);
    EXPECT_EQ(engine.ProcessModel(), -1);
    for (CEdgeTriangle* e : {&copy, &assigned}) {
        // The first check reads the results that were copied; the two after it show that the
        // copied images and recipe can be run again.
        EXPECT_EQ(e->GetResultTriangle()->GetResultModel(0)->m_Top, 20);
        ASSERT_EQ(e->ProcessModel(), 1);
        EXPECT_EQ(e->GetResultTriangle()->GetResultModel(0)->m_Top, 20);
    }
    copy.ResetImageSource();
    EXPECT_EQ(copy.ProcessModel(), -2);
    assigned.ResetImageModel();
    EXPECT_EQ(assigned.ProcessModel(), -1);
}

TEST_F(EngineObject, SetRecipeTriangleTakesOnlyACompleteRecipe)
{
    CEdgeTriangle engine;
    // The setter returns 0 whether it takes the recipe or refuses it, so the list sizes are the
    // only evidence here.
    EXPECT_EQ(engine.SetRecipeTriangle(Complete()), 0);
    EXPECT_EQ(Of(engine), (Counts{1, 2, 1}));

    for (int drop = 0; drop < 3; ++drop) {
        CRecipeTriangle partial = Complete();
        // The second model makes a wrong acceptance visible: with the markers dropped, the sizes
        // would become 2, 0, 1 instead of staying 1, 2, 1.
        partial.AddRecipeModel(CRecipeModel());
        if (drop == 0) partial.ResetRecipeModel();
        if (drop == 1) partial.ResetRecipeMarker();
        if (drop == 2) partial.ResetRecipeFormula();
        EXPECT_EQ(engine.SetRecipeTriangle(partial), 0);
        EXPECT_EQ(Of(engine), (Counts{1, 2, 1})) << drop;
    }
    // The argument is the engine's own recipe, so clearing the lists before copying from it would
    // lose them.
    EXPECT_EQ(engine.SetRecipeTriangle(*engine.GetRecipeTriangle()), 0);
    EXPECT_EQ(Of(engine), (Counts{1, 2, 1}));
    engine.ResetRecipeTriangle();
    EXPECT_EQ(Of(engine), (Counts{0, 0, 0}));
}

TEST_F(EngineObject, ModelEntryPointsReplaceOnlyTheModelList)
{
    CEdgeTriangle engine;
    engine.SetImageModel(&model);
    engine.SetRecipeTriangle(Complete());
    std::vector<CRecipeModel> three(3);
    three[1].m_TypeMethod = 1;

    EXPECT_EQ(engine.ProcessModel(&source, three), 1);
    EXPECT_EQ(Of(engine), (Counts{3, 2, 1}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 3u);
    EXPECT_EQ(engine.GetRecipeTriangle()->GetRecipeModel(1)->m_TypeMethod, 1);

    EXPECT_EQ(engine.ProcessModel(&source, CRecipeModel()), 1);
    EXPECT_EQ(Of(engine), (Counts{1, 2, 1}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 1u);

    // A return of 1 means that the model stage ran; whether a model was found is told by its own
    // record, here -9.
    EXPECT_EQ(engine.ProcessModel(&elsewhere, &source, three), 1);
    EXPECT_EQ(Of(engine), (Counts{3, 2, 1}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(2)->m_Status, -9);

    // The engine's own list handed back stays as it is.
    engine.GetRecipeTriangle()->GetRecipeModel(0)->m_ScoreThres = 0.5;
    // The argument refers to the list that is about to be replaced, so the engine must not clear
    // it before reading. The 0.5 checked below shows that the elements survived.
    EXPECT_EQ(engine.ProcessModel(&model, &source, *engine.GetRecipeTriangle()->GetRecipeModel()), 1);
    EXPECT_EQ(Of(engine), (Counts{3, 2, 1}));
    EXPECT_EQ(engine.GetRecipeTriangle()->GetRecipeModel(0)->m_ScoreThres, 0.5);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Status, 1);

    // A failing entry point still replaces the list.
    EXPECT_EQ(engine.ProcessModel(nullptr, &source, CRecipeModel()), -1);
    EXPECT_EQ(Of(engine), (Counts{1, 2, 1}));
}

TEST_F(EngineObject, InspectionCodesFromTheModelStage)
{
    CEdgeTriangle engine;
    engine.SetRecipeTriangle(Complete());
    EXPECT_EQ(engine.ProcessTriangle(), -1);
    EXPECT_EQ(engine.ProcessModelMarker(), -1);
    engine.SetImageModel(&model);
    EXPECT_EQ(engine.ProcessTriangle(), -2);
    EXPECT_EQ(engine.ProcessTriangle(nullptr), -2);

    // Earlier marker and formula results stay when the chain stops at the model.
    engine.GetResultTriangle()->AddResultMarker(CResultMarker());
    engine.GetResultTriangle()->AddResultFormula(CResultFormula());
    CRecipeTriangle secondFound = Complete();
    secondFound.m_RecipeModel.assign(2, CRecipeModel());
    // This band number makes the first model fail with -4. The second is found, but the chain
    // depends on the first, so the call gives -12.
    secondFound.m_RecipeModel[0].m_TypeBand = 9;
    EXPECT_EQ(engine.ProcessTriangle(&model, &source, secondFound), -12);
    ASSERT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 2u);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Status, -4);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(1)->m_Status, 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarkerCount(), 1u);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultFormulaCount(), 1u);

    EXPECT_EQ(engine.ProcessModelMarker(&elsewhere, &source, CRecipeModel(), Marker(0)), -12);
    EXPECT_EQ(Of(engine), (Counts{1, 1, 1}));

    // The whole recipe is copied, checked or not: no models, then no markers.
    CRecipeTriangle noModels = Complete();
    noModels.ResetRecipeModel();
    EXPECT_EQ(engine.ProcessTriangle(&source, noModels), -6);
    EXPECT_EQ(Of(engine), (Counts{0, 2, 1}));
    CRecipeTriangle modelsOnly;
    modelsOnly.AddRecipeModel(CRecipeModel());
    // The noise image passed as a model earlier served only that call. The model image set before
    // it is searched again and found, so the chain gets as far as the missing markers, -7.
    EXPECT_EQ(engine.ProcessTriangle(&source, modelsOnly), -7);
    EXPECT_EQ(Of(engine), (Counts{1, 0, 0}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Status, 1);
    EXPECT_EQ(engine.ProcessModelMarker(&source, std::vector<CRecipeModel>(1), std::vector<CRecipeMarker>()), -7);
}

TEST_F(EngineObject, EntryPointsReplaceTheListsTheyName)
{
    // Distinct first elements show which list came from where.
    std::vector<CRecipeModel> models(3);
    // m_LevelRange, m_RoiLeft and m_ResultName act as tags: a range of 33 means the list of three,
    // 11 the single model and 10 the default one from Complete().
    models[0].m_LevelRange = 33;
    CRecipeModel oneModel;
    oneModel.m_LevelRange = 11;
    std::vector<CRecipeMarker> markers = {Marker(13), Marker(14), Marker(15)};
    const CRecipeMarker oneMarker = Marker(7);
    std::vector<CRecipeFormula> formulas = {Formula("a"), Formula("b"), Formula("c"), Formula("d")};
    const CRecipeFormula oneFormula = Formula("one");
    CRecipeTriangle whole;
    // Only markers are filled in, so taking this recipe must empty the other two lists, which
    // gives the sizes 0, 3, 0.
    whole.m_RecipeMarker = markers;

    struct Seen {
        Counts counts;
        int levelRange, roiLeft;
        CString name;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](CEdgeTriangle& e) {
        CRecipeTriangle* r = e.GetRecipeTriangle();
        return Seen{Of(e), r->GetRecipeModel(0u) ? r->GetRecipeModel(0u)->m_LevelRange : 0,
                    r->GetRecipeMarker(0u) ? r->GetRecipeMarker(0u)->m_RoiLeft : 0,
                    r->GetRecipeFormula(0u) ? r->GetRecipeFormula(0u)->m_ResultName : ""};
    };
    // Complete(): one default model (range 10), markers at 1 and 2, formula "f".
    struct Case {
        std::function<int(CEdgeTriangle&)> run;
        Seen expected;
    };
    CQelImageData* s = &source;
    CQelImageData* m = &model;
    // Lists that an entry point is not given must keep the tags from Complete(). Two rows hand the
    // engine its own marker list or its own recipe, which must not lose entries.
    const Case cases[] = {
        {[&](CEdgeTriangle& e) { return e.ProcessMarker(); }, {{1, 2, 1}, 10, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarker(m, oneMarker); }, {{1, 1, 1}, 10, 7, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarker(m, markers); }, {{1, 3, 1}, 10, 13, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(); }, {{1, 2, 1}, 10, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(s, oneModel, oneMarker); }, {{1, 1, 1}, 11, 7, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(s, oneModel, markers); }, {{1, 3, 1}, 11, 13, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(s, models, markers); }, {{3, 3, 1}, 33, 13, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(m, s, oneModel, oneMarker); }, {{1, 1, 1}, 11, 7, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(m, s, oneModel, markers); }, {{1, 3, 1}, 11, 13, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(m, s, models, markers); }, {{3, 3, 1}, 33, 13, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(s, models, *e.GetRecipeTriangle()->GetRecipeMarker()); },
         {{3, 2, 1}, 33, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(); }, {{1, 2, 1}, 10, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(m, oneMarker, oneFormula); }, {{1, 1, 1}, 10, 7, "one"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(m, markers, formulas); }, {{1, 3, 4}, 10, 13, "a"}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(m, std::vector<CRecipeMarker>(), formulas); },
         {{1, 0, 4}, 10, 0, "a"}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(); }, {{1, 2, 1}, 10, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(s); }, {{1, 2, 1}, 10, 1, "f"}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(s, whole); }, {{0, 3, 0}, 0, 13, ""}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(m, s, whole); }, {{0, 3, 0}, 0, 13, ""}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(m, s, *e.GetRecipeTriangle()); }, {{1, 2, 1}, 10, 1, "f"}},
    };
    int row = 0;
    for (const Case& c : cases) {
        CEdgeTriangle engine;
        engine.SetImageModel(&model);
        engine.SetImageSource(&source);
        engine.SetRecipeTriangle(Complete());
        // The return code is ignored, because the lists must be replaced even when the run fails,
        // as it does for the recipe without models.
        c.run(engine);
        EXPECT_EQ(seen(engine), c.expected) << "row " << row;
        ++row;
    }
}

TEST_F(EngineObject, StagesChainAndKeepTheResultsOfStagesNotRun)
{
    CQelImageData scene = BarScene();
    CQelImageData barModel = Cut(scene, 30, 20, 40, 24);
    CEdgeTriangle direct;
    ASSERT_EQ(direct.ProcessMarker(&barModel, BarMarker()), 1);
    const CResultMarker expected = *direct.GetResultTriangle()->GetResultMarker(0u);

    CEdgeTriangle engine;
    engine.SetImageModel(&barModel);
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(BarMarker());
    recipe.AddRecipeFormula(Formula("centre"));
    CRecipeFormula unresolved = Formula("missing");
    unresolved.m_Formulation = "[%2_C]";
    recipe.AddRecipeFormula(unresolved);
    engine.SetRecipeTriangle(recipe);

    // Markers are measured in the found model's rectangle, the model frame.
    ASSERT_EQ(engine.ProcessTriangle(&scene), 1);
    // The pointer is kept across the runs below, so the engine has to refill this result object
    // rather than replace it.
    CResultTriangle* results = engine.GetResultTriangle();
    ASSERT_EQ(results->GetResultMarkerCount(), 1u);
    EXPECT_EQ(results->GetResultMarker(0u)->m_CenterX, expected.m_CenterX);
    EXPECT_EQ(results->GetResultMarker(0u)->m_FirstX, expected.m_FirstX);
    EXPECT_EQ(results->GetResultMarker(0u)->m_Length, expected.m_Length);
    ASSERT_EQ(results->GetResultFormulaCount(), 2u);
    EXPECT_EQ(results->GetResultFormula(0u)->m_Status, 1);
    EXPECT_EQ(results->GetResultFormula(1u)->m_Status, -11);

    // The profiles of that measurement survive Reset and travel with copies.
    const std::vector<double> profile = engine.GetImageData();
    ASSERT_FALSE(profile.empty());
    CEdgeTriangle copy = engine;
    copy.Reset();
    EXPECT_EQ(copy.GetImageData(), profile);
    EXPECT_EQ(copy.GetEdgeData(), engine.GetEdgeData());
    EXPECT_EQ(copy.GetEdgeType(), engine.GetEdgeType());
    EXPECT_EQ(copy.GetEdgeResult().size(), engine.GetEdgeResult().size());
    EXPECT_EQ(Of(copy), (Counts{0, 0, 0}));

    // ProcessMarker() measures the model image itself; formulas are not run.
    results->m_ResultFormula.resize(1);
    ASSERT_EQ(engine.ProcessMarker(), 1);
    EXPECT_EQ(results->GetResultMarker(0u)->m_CenterX, expected.m_CenterX);
    EXPECT_EQ(results->GetResultFormulaCount(), 1u);

    // A failing marker stops the chain: new marker results, old formula results.
    CRecipeMarker outside = BarMarker();
    // Column 100 lies beyond the model image, which is 40 wide, so this marker gets -3 and the
    // call gives -10, although the first marker can be measured.
    outside.m_RoiLeft = 100;
    engine.GetRecipeTriangle()->AddRecipeMarker(outside);
    EXPECT_EQ(engine.ProcessTriangle(&scene), -10);
    ASSERT_EQ(results->GetResultMarkerCount(), 2u);
    EXPECT_EQ(results->GetResultMarker(1u)->m_Status, -3);
    EXPECT_EQ(results->GetResultFormulaCount(), 1u);

    // The first model lost: new model results, marker and formula results kept.
    engine.GetRecipeTriangle()->GetRecipeModel(0u)->m_ScoreThres = 1.5;
    EXPECT_EQ(engine.ProcessTriangle(&scene), -12);
    EXPECT_EQ(results->GetResultModel(0u)->m_Status, -9);
    EXPECT_EQ(results->GetResultMarkerCount(), 2u);
    EXPECT_EQ(results->GetResultFormulaCount(), 1u);

    // Measured again on the model image, the formulas run again.
    engine.GetRecipeTriangle()->DelRecipeMarker(1);
    ASSERT_EQ(engine.ProcessMarkerFormula(), 1);
    EXPECT_EQ(results->GetResultFormulaCount(), 2u);
}

TEST_F(EngineObject, AllocationFailureGivesTheCodeOfTheStageItHit)
{
    CQelImageData scene = BarScene();
    CQelImageData barModel = Cut(scene, 30, 20, 40, 24);
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(BarMarker());
    recipe.AddRecipeFormula(Formula("centre"));
    CQelImageData* m = &barModel;
    CQelImageData* s = &scene;
    struct Case {
        std::function<int(CEdgeTriangle&)> run;
        std::set<int> codes;  // when an allocation failed; 1 where a fallback took over
    };
    const Case cases[] = {
        {[&](CEdgeTriangle& e) { return e.ProcessModel(m, s, recipe.m_RecipeModel[0]); }, {-9}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarker(m, recipe.m_RecipeMarker[0]); }, {-10}},
        {[&](CEdgeTriangle& e) { return e.ProcessMarkerFormula(m, recipe.m_RecipeMarker, recipe.m_RecipeFormula); },
         {-10, -11}},
        {[&](CEdgeTriangle& e) { return e.ProcessModelMarker(m, s, recipe.m_RecipeModel[0], recipe.m_RecipeMarker[0]); },
         {-3, -9, -10, -12}},
        {[&](CEdgeTriangle& e) { return e.ProcessTriangle(m, s, recipe); }, {-3, -9, -10, -11, -12}},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Fails the first allocation, then the second and so on, until a run finishes without
        // reaching the failure. That last run must return 1, and it ends the loop.
        for (long k = 0; k < 1000000; ++k) {
            // A new engine each time keeps state from an earlier run from changing the number of
            // allocations. It is built before the countdown starts, so its construction is not
            // counted.
            CEdgeTriangle engine;
            g_allocationFailed = false;
            g_allocationsLeft = k;
            int code = 0;
            bool threw = false;
            try {
                code = c.run(engine);
            } catch (...) {
                threw = true;
            }
            // Switched off before the checks, because building their messages can allocate memory
            // too.
            g_allocationsLeft = -1;
            ASSERT_FALSE(threw) << "row " << row << " allocation " << k;
            if (!g_allocationFailed) {
                EXPECT_EQ(code, 1) << "row " << row;
                break;
            }
            EXPECT_TRUE(code == 1 || c.codes.count(code) == 1) << "row " << row << " allocation " << k << " code " << code;
        }
        ++row;
    }
}

TEST_F(EngineObject, AllocationFailureWhileTheModelCacheIsRebuiltLeavesNothingStale)
{
    CQelImageData scene = BarScene();
    CQelImageData first = Cut(scene, 30, 20, 40, 24);
    // Another place and another size than the first model, so data left over from that one would
    // show in the numbers.
    CQelImageData second = Cut(scene, 60, 40, 48, 32);
    CRecipeTriangle recipe;
    CRecipeModel pyramid;
    pyramid.m_TypeMethod = 1;
    pyramid.m_LevelFirst = 2;
    recipe.AddRecipeModel(pyramid);
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(BarMarker());
    recipe.AddRecipeFormula(Formula("centre"));
    // Flattens the model results into one vector, so that a whole run can be compared with ==,
    // without a tolerance.
    auto models = [](CEdgeTriangle& e) {
        std::vector<double> numbers;
        for (const CResultModel& m : e.GetResultTriangle()->m_ResultModel)
            numbers.insert(numbers.end(), {double(m.m_Status), m.m_Score, m.m_CenterX, m.m_CenterY,
                                           double(m.m_Left), double(m.m_Top)});
        return numbers;
    };
    CEdgeTriangle fresh;
    ASSERT_EQ(fresh.ProcessModel(&second, &scene, recipe.m_RecipeModel), 1);
    const std::vector<double> expected = models(fresh);
    for (long k = 0; k < 1000000; ++k) {
        CEdgeTriangle engine;
        // A full run with the first model fills the cache before the failure is armed; the next
        // call then has to rebuild it for the second model.
        ASSERT_EQ(engine.ProcessModel(&first, &scene, recipe.m_RecipeModel), 1);
        g_allocationFailed = false;
        g_allocationsLeft = k;
        const int code = engine.ProcessModel(&second, &scene, recipe.m_RecipeModel);
        g_allocationsLeft = -1;
        if (!g_allocationFailed) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(models(engine), expected);
            break;
        }
        EXPECT_TRUE(code == 1 || code == -9) << "allocation " << k << " code " << code;
        // The same call is repeated with memory available. A cache left half rebuilt but taken as
        // current would give wrong results here.
        ASSERT_EQ(engine.ProcessModel(&second, &scene, recipe.m_RecipeModel), 1) << "allocation " << k;
        EXPECT_EQ(models(engine), expected) << "allocation " << k;
    }
}

TEST_F(EngineObject, AllocationFailureWhileTheFormulasAreParsedAgainLeavesNothingStale)
{
    CQelImageData scene = BarScene();
    CQelImageData barModel = Cut(scene, 30, 20, 40, 24);
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(BarMarker());
    recipe.AddRecipeFormula(Formula("centre"));
    recipe.AddRecipeFormula(Formula("twice"));
    recipe.m_RecipeFormula[1].m_Formulation = "[%1_C]*2";
    CRecipeTriangle changed = recipe;
    changed.m_RecipeFormula[0].m_Formulation = "[%1_L]+1";
    changed.m_RecipeFormula[1].m_Formulation = "hypot([%1_F], [%1_S])";
    auto formulas = [](CEdgeTriangle& e) {
        std::vector<double> numbers;
        for (const CResultFormula& f : e.GetResultTriangle()->m_ResultFormula)
            numbers.insert(numbers.end(), {double(f.m_Status), f.m_Value});
        return numbers;
    };
    CEdgeTriangle fresh;
    ASSERT_EQ(fresh.ProcessMarkerFormula(&barModel, changed.m_RecipeMarker, changed.m_RecipeFormula), 1);
    const std::vector<double> expected = formulas(fresh);
    for (long k = 0; k < 1000000; ++k) {
        CEdgeTriangle engine;
        engine.SetImageModel(&barModel);
        engine.SetRecipeTriangle(recipe);
        ASSERT_EQ(engine.ProcessMarkerFormula(), 1);
        engine.GetRecipeTriangle()->m_RecipeFormula = changed.m_RecipeFormula;
        g_allocationFailed = false;
        g_allocationsLeft = k;
        const int code = engine.ProcessMarkerFormula();
        g_allocationsLeft = -1;
        if (!g_allocationFailed) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(formulas(engine), expected);
            break;
        }
        EXPECT_TRUE(code == 1 || code == -10 || code == -11) << "allocation " << k << " code " << code;
        ASSERT_EQ(engine.ProcessMarkerFormula(), 1) << "allocation " << k;
        EXPECT_EQ(formulas(engine), expected) << "allocation " << k;
    }
}
