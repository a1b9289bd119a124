#include "PartPlacement.h"

namespace edgetriangle::tool {

PartPlacement Placement(const CRecipeTriangle& recipe, const Inspection& inspection)
{
    PartPlacement p;
    const CResultTriangle& r = inspection.results;
    if (!inspection.error.empty() || r.m_ResultModel.empty() || r.m_ResultModel.front().m_Status != status::kSuccess)
        return p;
    p.located = true;
    p.found = r.m_ResultModel.front();
    if (!recipe.m_RecipeModel.empty()) p.recipe = recipe.m_RecipeModel.front();
    p.turned = p.recipe.m_AngleRange != 0.0;
    p.width = inspection.modelWidth;
    p.height = inspection.modelHeight;
    return p;
}

}  // namespace edgetriangle::tool
