#include "edgetriangle/records/ResultModel.h"

#include <cmath>
#include <numbers>

#include "edgetriangle/records/RecipeModel.h"

void CResultModel::ModelToSource(const CRecipeModel& recipe, int modelWidth, int modelHeight, double x,
                                 double y, double& sourceX, double& sourceY) const
{
    if (recipe.m_AngleRange == 0.0) {
        sourceX = x + m_Left;
        sourceY = y + m_Top;
        return;
    }
    const double radians = m_Angle * (std::numbers::pi / 180.0);
    const double c = std::cos(radians), s = std::sin(radians);
    const double u = x - modelWidth * 0.5, v = y - modelHeight * 0.5;
    sourceX = m_CenterX + c * u + s * v;
    sourceY = m_CenterY - s * u + c * v;
}
