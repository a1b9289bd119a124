#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"
#include "edgetriangle/imagelib/PartPose.h"

// The entry points turn an allocation failure into the failure code of the
// stage it hit: nothing throws out of the library. A failed recipe copy
// counts for the first stage of its entry point.
namespace {

namespace status = edgetriangle::status;

constexpr int kModelStageFailed = status::kModelNotFound;
constexpr int kMarkerStageFailed = status::kMarkerFailed;
constexpr int kFormulaStageFailed = status::kFormulaFailed;

// Catches everything, not just std::bad_alloc, which is what lets it be noexcept. Nothing is
// rolled back: recipes or results stored before the throw stay stored.
template <class Run>
int Guarded(int failure, Run&& run) noexcept
{
    try {
        return run();
    } catch (...) {
        return failure;
    }
}

}  // namespace

int CEdgeTriangle::ModelMarkerProcess(CQelImageData* model, CQelImageData* source)
{
    const int located = Guarded(kModelStageFailed, [&] { return ModelProcess(model, source); });
    if (located != status::kSuccess) return located;
    if (m_ResultTriangle.m_ResultModel.empty()) return status::kNoModelResults;
    const CResultModel& first = m_ResultTriangle.m_ResultModel.front();
    if (first.m_Status != status::kSuccess) return status::kFirstModelNotFound;
    return Guarded(kMarkerStageFailed, [&] {
        CQelImageData& part = m_ModelCache.Get().Part();
        const CRecipeModel& recipe = m_RecipeTriangle.m_RecipeModel.front();
        if (recipe.m_AngleRange != 0.0)
            return GetFoundPart(model, source, recipe, first, &part) == 1 ? MarkerProcess(&part) : status::kModelRectNotCut;
        if (!source->GetSubImage(CRect(first.m_Left, first.m_Top, first.m_Right, first.m_Bottom),
                                 &part)) {
            return status::kModelRectNotCut;
        }
        return MarkerProcess(&part);
    });
}

// The part found over angle, resampled into the model frame through the
// same placement the results are reported by: a whole-pixel shift is a
// plain copy.
int CEdgeTriangle::GetFoundPart(const CQelImageData* model, CQelImageData* source, const CRecipeModel& recipe,
                                const CResultModel& found, CQelImageData* part)
{
    if (model == nullptr || source == nullptr || part == nullptr || !model->GetImageExist()) return 0;
    if (recipe.m_AngleRange == 0.0)
        return source->GetSubImage(CRect(found.m_Left, found.m_Top, found.m_Right, found.m_Bottom), part);
    const int w = model->GetWidth(), h = model->GetHeight();
    edgetriangle::imagelib::PartMap map;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    found.ModelToSource(recipe, w, h, 0.0, 0.0, map.x0, map.y0);
    found.ModelToSource(recipe, w, h, 1.0, 0.0, x1, y1);
    found.ModelToSource(recipe, w, h, 0.0, 1.0, x2, y2);
    map.xu = x1 - map.x0;
    map.yu = y1 - map.y0;
    map.xv = x2 - map.x0;
    map.yv = y2 - map.y0;
    if (found.m_Angle == 0.0) {
        // Differences of the same centre: exact, so a whole shift stays one.
        map.xu = map.yv = 1.0;
        map.xv = map.yu = 0.0;
    }
    if (edgetriangle::imagelib::IsWholeShift(map)) {
        const double right = map.x0 + w, bottom = map.y0 + h;
        return source->GetSubImage(CRect(static_cast<int>(map.x0), static_cast<int>(map.y0),
                                         static_cast<int>(right), static_cast<int>(bottom)),
                                   part);
    }
    if (!edgetriangle::imagelib::PartInside(map, w, h, source->GetWidth(), source->GetHeight())) return 0;
    return edgetriangle::imagelib::ResamplePart(*source, map, w, h, *part) ? 1 : 0;
}

int CEdgeTriangle::MarkerFormulaProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    m_MarkerNotes.clear();
    const int measuredCode = Guarded(kMarkerStageFailed, [&] { return MarkerProcess(measured); });
    if (measuredCode != status::kSuccess) return measuredCode;
    return Guarded(kFormulaStageFailed, [&] { return FormulaProcess(); });
}

int CEdgeTriangle::TriangleProcess(CQelImageData* model, CQelImageData* source)
{
    const int code = ModelMarkerProcess(model, source);
    if (code != status::kSuccess) return code;
    return Guarded(kFormulaStageFailed, [&] { return FormulaProcess(); });
}

int CEdgeTriangle::ProcessModel()
{
    return Guarded(kModelStageFailed, [&] { return ModelProcess(&m_ImageModel, &m_ImageSource); });
}

int CEdgeTriangle::ProcessModel(CQelImageData* source, const CRecipeModel& model)
{
    return ProcessModel(&m_ImageModel, source, model);
}

int CEdgeTriangle::ProcessModel(CQelImageData* source, const std::vector<CRecipeModel>& models)
{
    return ProcessModel(&m_ImageModel, source, models);
}

int CEdgeTriangle::ProcessModel(CQelImageData* model, CQelImageData* source,
                                const CRecipeModel& recipe)
{
    return Guarded(kModelStageFailed, [&] {
        // Stored before ModelProcess checks the images, so the recipe stays stored even when it
        // refuses them. The braces make a one-element list, a copy that can throw and so belongs
        // inside the guard.
        m_RecipeTriangle.SetRecipeModel({recipe});
        return ModelProcess(model, source);
    });
}

int CEdgeTriangle::ProcessModel(CQelImageData* model, CQelImageData* source,
                                const std::vector<CRecipeModel>& recipe)
{
    return Guarded(kModelStageFailed, [&] {
        m_RecipeTriangle.SetRecipeModel(recipe);
        return ModelProcess(model, source);
    });
}

int CEdgeTriangle::ProcessMarker()
{
    // The default image for markers is m_ImageModel, not m_ImageSource; no model search runs
    // first.
    return Guarded(kMarkerStageFailed, [&] { return MarkerProcess(&m_ImageModel); });
}

int CEdgeTriangle::ProcessMarker(CQelImageData* measured, const CRecipeMarker& marker)
{
    return Guarded(kMarkerStageFailed, [&] {
        m_RecipeTriangle.SetRecipeMarker({marker});
        return MarkerProcess(measured);
    });
}

int CEdgeTriangle::ProcessMarker(CQelImageData* measured, const std::vector<CRecipeMarker>& markers)
{
    return Guarded(kMarkerStageFailed, [&] {
        m_RecipeTriangle.SetRecipeMarker(markers);
        return MarkerProcess(measured);
    });
}

int CEdgeTriangle::ProcessModelMarker()
{
    return ModelMarkerProcess(&m_ImageModel, &m_ImageSource);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                                      const CRecipeMarker& marker)
{
    return ProcessModelMarker(&m_ImageModel, source, model, marker);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                                      const std::vector<CRecipeMarker>& markers)
{
    return ProcessModelMarker(&m_ImageModel, source, model, markers);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* source, const std::vector<CRecipeModel>& models,
                                      const std::vector<CRecipeMarker>& markers)
{
    return ProcessModelMarker(&m_ImageModel, source, models, markers);
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const CRecipeModel& recipeModel, const CRecipeMarker& marker)
{
    // The 1 only says that both copies succeeded. A throw while storing the marker recipe also
    // gives -9, as the model stage comes first, and leaves the new model recipe stored.
    const int copied = Guarded(kModelStageFailed, [&] {
        m_RecipeTriangle.SetRecipeModel({recipeModel});
        m_RecipeTriangle.SetRecipeMarker({marker});
        return 1;
    });
    return copied == 1 ? ModelMarkerProcess(model, source) : copied;
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const CRecipeModel& recipeModel,
                                      const std::vector<CRecipeMarker>& markers)
{
    const int copied = Guarded(kModelStageFailed, [&] {
        m_RecipeTriangle.SetRecipeModel({recipeModel});
        m_RecipeTriangle.SetRecipeMarker(markers);
        return 1;
    });
    return copied == 1 ? ModelMarkerProcess(model, source) : copied;
}

int CEdgeTriangle::ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                                      const std::vector<CRecipeModel>& models,
                                      const std::vector<CRecipeMarker>& markers)
{
    const int copied = Guarded(kModelStageFailed, [&] {
        m_RecipeTriangle.SetRecipeModel(models);
        m_RecipeTriangle.SetRecipeMarker(markers);
        return 1;
    });
    return copied == 1 ? ModelMarkerProcess(model, source) : copied;
}

int CEdgeTriangle::ProcessMarkerFormula()
{
    return MarkerFormulaProcess(&m_ImageModel);
}

int CEdgeTriangle::ProcessMarkerFormula(CQelImageData* measured, const CRecipeMarker& marker,
                                        const CRecipeFormula& formula)
{
    // Markers are the first stage here, so a failed copy of the formula recipe gives -10, not -11.
    const int copied = Guarded(kMarkerStageFailed, [&] {
        m_RecipeTriangle.SetRecipeMarker({marker});
        m_RecipeTriangle.SetRecipeFormula({formula});
        return 1;
    });
    return copied == 1 ? MarkerFormulaProcess(measured) : copied;
}

int CEdgeTriangle::ProcessMarkerFormula(CQelImageData* measured,
                                        const std::vector<CRecipeMarker>& markers,
                                        const std::vector<CRecipeFormula>& formulas)
{
    const int copied = Guarded(kMarkerStageFailed, [&] {
        m_RecipeTriangle.SetRecipeMarker(markers);
        m_RecipeTriangle.SetRecipeFormula(formulas);
        return 1;
    });
    return copied == 1 ? MarkerFormulaProcess(measured) : copied;
}

int CEdgeTriangle::ProcessTriangle()
{
    return TriangleProcess(&m_ImageModel, &m_ImageSource);
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* source)
{
    return TriangleProcess(&m_ImageModel, source);
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* source, const CRecipeTriangle& recipe)
{
    return ProcessTriangle(&m_ImageModel, source, recipe);
}

int CEdgeTriangle::ProcessTriangle(CQelImageData* model, CQelImageData* source,
                                   const CRecipeTriangle& recipe)
{
    const int copied = Guarded(kModelStageFailed, [&] {
        // Skips the copy when the host passes the engine's own recipe back. Otherwise the whole
        // recipe is replaced, formulas included, while the overloads above store only the lists
        // they are given.
        if (&recipe != &m_RecipeTriangle) m_RecipeTriangle = recipe;
        return 1;
    });
    return copied == 1 ? TriangleProcess(model, source) : copied;
}
