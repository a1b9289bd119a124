#pragma once

// Shared by the recipe fuzz targets: two recipes are the same when every
// stored field matches, reals as their 8-decimal text.
#include <string>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/records/RecipeTriangle.h"

namespace recipefuzz {

inline bool SameReal(double a, double b)
{
    return edgetriangle::framework::FormatFixed(a, 8) == edgetriangle::framework::FormatFixed(b, 8);
}

inline bool SameModel(const CRecipeModel& a, const CRecipeModel& b)
{
    return a.m_TypeBand == b.m_TypeBand && a.m_TypeData == b.m_TypeData && a.m_TypeMethod == b.m_TypeMethod &&
           SameReal(a.m_ScoreThres, b.m_ScoreThres) && SameReal(a.m_ScoreStop, b.m_ScoreStop) &&
           a.m_Reserved == 1 && b.m_Reserved == 1 && a.m_LevelFirst == b.m_LevelFirst &&
           a.m_LevelSecond == b.m_LevelSecond && a.m_LevelRange == b.m_LevelRange &&
           a.m_TypeSubpixel == b.m_TypeSubpixel && SameReal(a.m_AngleRange, b.m_AngleRange);
}

inline bool SameMarker(const CRecipeMarker& a, const CRecipeMarker& b)
{
    return a.m_TypeBand == b.m_TypeBand && a.m_TypeSubpixel == b.m_TypeSubpixel &&
           a.m_TypePreprocess == b.m_TypePreprocess && a.m_MeasureType == b.m_MeasureType &&
           a.m_EdgeLeft == b.m_EdgeLeft && a.m_EdgeRight == b.m_EdgeRight &&
           a.m_EdgeKernelSize == b.m_EdgeKernelSize && SameReal(a.m_EdgeKernelSigma, b.m_EdgeKernelSigma) &&
           SameReal(a.m_EdgeAngle, b.m_EdgeAngle) && SameReal(a.m_EdgeThreshold, b.m_EdgeThreshold) &&
           SameReal(a.m_EdgePosiThres, b.m_EdgePosiThres) && SameReal(a.m_EdgeNegaThres, b.m_EdgeNegaThres) &&
           a.m_EdgeDirection == b.m_EdgeDirection && a.m_EdgeSearchType == b.m_EdgeSearchType &&
           a.m_Iteration == b.m_Iteration && SameReal(a.m_Length, b.m_Length) &&
           SameReal(a.m_LengthVariation, b.m_LengthVariation) && a.m_CircleThreshold == b.m_CircleThreshold &&
           a.m_CircleBlobMargin == b.m_CircleBlobMargin && a.m_RoiLeft == b.m_RoiLeft &&
           a.m_RoiTop == b.m_RoiTop && a.m_RoiWidth == b.m_RoiWidth && a.m_RoiHeight == b.m_RoiHeight &&
           a.m_TypeContour == b.m_TypeContour;
}

inline bool SameRecipe(const CRecipeTriangle& a, const CRecipeTriangle& b)
{
    if (a.m_RecipeModel.size() != b.m_RecipeModel.size() || a.m_RecipeMarker.size() != b.m_RecipeMarker.size() ||
        a.m_RecipeFormula.size() != b.m_RecipeFormula.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeModel.size(); ++i) {
        if (!SameModel(a.m_RecipeModel[i], b.m_RecipeModel[i])) return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeMarker.size(); ++i) {
        if (!SameMarker(a.m_RecipeMarker[i], b.m_RecipeMarker[i])) return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeFormula.size(); ++i) {
        const CRecipeFormula& fa = a.m_RecipeFormula[i];
        const CRecipeFormula& fb = b.m_RecipeFormula[i];
        if (fa.m_ResultName != fb.m_ResultName || fa.m_Formulation != fb.m_Formulation || !fa.m_Items.empty() ||
            !fb.m_Items.empty()) {
            return false;
        }
    }
    return true;
}

inline bool Storable(const std::string& text)
{
    return text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

inline bool RecipeTextsStorable(const CRecipeTriangle& recipe)
{
    for (const CRecipeFormula& formula : recipe.m_RecipeFormula) {
        if (!Storable(formula.m_ResultName) || !Storable(formula.m_Formulation)) return false;
    }
    return true;
}

inline std::size_t RecipeSize(const CRecipeTriangle& recipe)
{
    return recipe.m_RecipeModel.size() + recipe.m_RecipeMarker.size() + recipe.m_RecipeFormula.size();
}

}  // namespace recipefuzz
