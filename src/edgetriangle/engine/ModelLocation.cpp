#include "edgetriangle/engine/Engine.h"

// Placeholder until model location lands.
int CEdgeTriangle::ModelProcess(CQelImageData* model, CQelImageData* source)
{
    m_ResultTriangle.ResetResultModel();
    if (model == nullptr || !model->GetImageExist()) return -1;
    if (source == nullptr || !source->GetImageExist()) return -2;
    if (m_RecipeTriangle.m_RecipeModel.empty()) return -6;
    for (std::size_t i = 0; i < m_RecipeTriangle.m_RecipeModel.size(); ++i) {
        CResultModel result;
        result.m_Status = -9;
        m_ResultTriangle.AddResultModel(result);
    }
    return 1;
}

int CEdgeTriangle::MatchFull(CQelImageData*, CQelImageData*, const CRecipeModel*, CResultModel&) { return -9; }
int CEdgeTriangle::MatchLevel(CQelImageData*, CQelImageData*, const CRecipeModel*, CResultModel&) { return -9; }
int CEdgeTriangle::MatchImage(CQelImageData*, CQelImageData*, CRect*, double, int&, int&, double&) { return 0; }
int CEdgeTriangle::MatchImage(CQelImageData*, CQelImageData*, CRect*, double, double&, double&, double&) { return 0; }
