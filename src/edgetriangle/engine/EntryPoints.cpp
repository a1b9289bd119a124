#include <new>

#include "edgetriangle/engine/Engine.h"

// The heavy entry points turn an allocation failure into a failure result:
// nothing throws out of the library.
namespace {

constexpr int kOutOfMemory = -10;

template <class Run>
int Guarded(Run&& run) noexcept
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kOutOfMemory;
    }
}

}  // namespace

int CEdgeTriangle::ModelMarkerProcess(CQelImageData* model, CQelImageData* source)
{
    const int located = ModelProcess(model, source);
    if (located != 1) return located;
    if (m_ResultTriangle.m_ResultModel.empty()) return -9;
    const CResultModel& first = m_ResultTriangle.m_ResultModel.front();
    if (first.m_Status != 1) return -12;
    CQelImageData part;
    if (!source->GetSubImage(CRect(first.m_Left, first.m_Top, first.m_Right, first.m_Bottom),
                             &part)) {
        return -3;
    }
    return MarkerProcess(&part);
}

int CEdgeTriangle::MarkerFormulaProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    const int measuredCode = MarkerProcess(measured);
    return measuredCode == 1 ? FormulaProcess() : measuredCode;
}

int CEdgeTriangle::TriangleProcess(CQelImageData* model, CQelImageData* source)
{
    const int code = ModelMarkerProcess(model, source);
    return code == 1 ? FormulaProcess() : code;
}

int CEdgeTriangle::ProcessModel()
{
    return Guarded([&] { return ModelProcess(&m_ImageModel, &m_ImageSource); });
}

int CEdgeTriangle::ProcessModel(CQelImageData* source, const CRecipeModel& model)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeModel({model});
        return ModelProcess(&m_ImageModel, source);
    });
}

int CEdgeTriangle::ProcessModel(CQelImageData* source, const std::vector<CRecipeModel>& models)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeModel(models);
        return ModelProcess(&m_ImageModel, source);
    });
}

int CEdgeTriangle::ProcessModel(CQelImageData* model, CQelImageData* source,
                                const CRecipeModel& recipe)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeModel({recipe});
        return ModelProcess(model, source);
    });
}

int CEdgeTriangle::ProcessModel(CQelImageData* model, CQelImageData* source,
                                const std::vector<CRecipeModel>& recipe)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeModel(recipe);
        return ModelProcess(model, source);
    });
}

int CEdgeTriangle::ProcessMarker()
{
    return Guarded([&] { return MarkerProcess(&m_ImageModel); });
}

int CEdgeTriangle::ProcessMarker(CQelImageData* measured, const CRecipeMarker& marker)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeMarker({marker});
        return MarkerProcess(measured);
    });
}

int CEdgeTriangle::ProcessMarker(CQelImageData* measured, const std::vector<CRecipeMarker>& markers)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeMarker(markers);
        return MarkerProcess(measured);
    });
}

int CEdgeTriangle::ProcessModelMarker()
{
    return Guarded([&] { return ModelMarkerProcess(&m_ImageModel, &m_ImageSource); });
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                                      const CRecipeMarker& marker)
{
    return ProcessModelMarker(&m_ImageModel, source, std::vector<CRecipeModel>{model},
                              std::vector<CRecipeMarker>{marker});
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                                      const std::vector<CRecipeMarker>& markers)
{
    return ProcessModelMarker(&m_ImageModel, source, std::vector<CRecipeModel>{model}, markers);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const std::vector<CRecipeModel>& models,
                                      const std::vector<CRecipeMarker>& markers)
{
    return ProcessModelMarker(&m_ImageModel, source, models, markers);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const CRecipeModel& recipeModel, const CRecipeMarker& marker)
{
    return ProcessModelMarker(model, source, std::vector<CRecipeModel>{recipeModel},
                              std::vector<CRecipeMarker>{marker});
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const CRecipeModel& recipeModel,
                                      const std::vector<CRecipeMarker>& markers)
{
    return ProcessModelMarker(model, source, std::vector<CRecipeModel>{recipeModel}, markers);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const std::vector<CRecipeModel>& models,
                                      const std::vector<CRecipeMarker>& markers)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeModel(models);
        m_RecipeTriangle.SetRecipeMarker(markers);
        return ModelMarkerProcess(model, source);
    });
}

int CEdgeTriangle::ProcessMarkerFormula()
{
    return Guarded([&] { return MarkerFormulaProcess(&m_ImageModel); });
}

int CEdgeTriangle::ProcessMarkerFormula(CQelImageData* measured, const CRecipeMarker& marker,
                                        const CRecipeFormula& formula)
{
    return ProcessMarkerFormula(measured, std::vector<CRecipeMarker>{marker},
                                std::vector<CRecipeFormula>{formula});
}

int CEdgeTriangle::ProcessMarkerFormula(CQelImageData* measured,
                                        const std::vector<CRecipeMarker>& markers,
                                        const std::vector<CRecipeFormula>& formulas)
{
    return Guarded([&] {
        m_RecipeTriangle.SetRecipeMarker(markers);
        m_RecipeTriangle.SetRecipeFormula(formulas);
        return MarkerFormulaProcess(measured);
    });
}

int CEdgeTriangle::ProcessTriangle()
{
    return Guarded([&] { return TriangleProcess(&m_ImageModel, &m_ImageSource); });
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* source)
{
    return Guarded([&] { return TriangleProcess(&m_ImageModel, source); });
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* source, const CRecipeTriangle& recipe)
{
    return ProcessTriangle(&m_ImageModel, source, recipe);
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* model, CQelImageData* source,
                                   const CRecipeTriangle& recipe)
{
    return Guarded([&] {
        if (&recipe != &m_RecipeTriangle) m_RecipeTriangle = recipe;
        return TriangleProcess(model, source);
    });
}
