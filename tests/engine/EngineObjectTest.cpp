#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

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
    EXPECT_EQ(img.GetSubImage(CRect(x, y, x + w, y + h), &out), 1);
    return out;
}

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

class EngineObject : public ::testing::Test {
protected:
    CQelImageData source = Noise(120, 90, 1);
    CQelImageData model = Cut(source, 30, 20, 40, 24);
    CQelImageData elsewhere = Noise(40, 24, 2);  // found nowhere in the source
};

}  // namespace

TEST_F(EngineObject, ImagesAreCopiedAndKept)
{
    CEdgeTriangle engine;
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
    EXPECT_EQ(engine.SetRecipeTriangle(Complete()), 0);
    EXPECT_EQ(Of(engine), (Counts{1, 2, 1}));

    for (int drop = 0; drop < 3; ++drop) {
        CRecipeTriangle partial = Complete();
        partial.AddRecipeModel(CRecipeModel());
        if (drop == 0) partial.ResetRecipeModel();
        if (drop == 1) partial.ResetRecipeMarker();
        if (drop == 2) partial.ResetRecipeFormula();
        EXPECT_EQ(engine.SetRecipeTriangle(partial), 0);
        EXPECT_EQ(Of(engine), (Counts{1, 2, 1})) << drop;
    }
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

    EXPECT_EQ(engine.ProcessModel(&elsewhere, &source, three), 1);
    EXPECT_EQ(Of(engine), (Counts{3, 2, 1}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(2)->m_Status, -9);

    // The engine's own list handed back stays as it is.
    engine.GetRecipeTriangle()->GetRecipeModel(0)->m_ScoreThres = 0.5;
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
    EXPECT_EQ(engine.ProcessTriangle(&source, modelsOnly), -7);
    EXPECT_EQ(Of(engine), (Counts{1, 0, 0}));
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Status, 1);
    EXPECT_EQ(engine.ProcessModelMarker(&source, std::vector<CRecipeModel>(1), std::vector<CRecipeMarker>()), -7);
}
