#include "edgetriangle/formula/FormulaProcessing.h"

#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/formula/ReferenceResolver.h"
#include "edgetriangle/records/Codes.h"

namespace edgetriangle::formula {

int ProcessFormulas(const CRecipeTriangle& recipe, CResultTriangle& results)
{
    results.ResetResultFormula();
    if (results.m_ResultMarker.empty()) return status::kNoMarkerResults;
    if (recipe.m_RecipeFormula.empty()) return status::kNoFormulas;

    constexpr int kFailed = status::kFormulaFailed;
    CFormulaExpression expression;  // one tree at a time; each Parse releases the last
    CString resolved;
    results.m_ResultFormula.reserve(recipe.m_RecipeFormula.size());
    for (const CRecipeFormula& formula : recipe.m_RecipeFormula) {
        CResultFormula result;
        result.m_ResultName = formula.m_ResultName;
        double value = 0.0;
        if (ResolveFormulation(formula.m_Formulation, results.m_ResultMarker, resolved) != 1 ||
            expression.Parse(resolved) != 0 || expression.Evaluate(value) != 0) {
            result.m_Status = kFailed;
        } else {
            result.m_Status = status::kSuccess;
            result.m_Value = value;
        }
        results.m_ResultFormula.push_back(result);
    }
    expression.Clear();
    return status::kSuccess;
}

int ProcessFormulas(const CRecipeTriangle& recipe, CResultTriangle& results, CFormulaProgram& program)
{
    results.ResetResultFormula();
    if (results.m_ResultMarker.empty()) return status::kNoMarkerResults;
    if (recipe.m_RecipeFormula.empty()) return status::kNoFormulas;

    if (!program.Matches(recipe.m_RecipeFormula, results.m_ResultMarker.size()))
        program.Make(recipe.m_RecipeFormula, results.m_ResultMarker.size());
    const std::size_t count = recipe.m_RecipeFormula.size();
    results.m_ResultFormula.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CResultFormula& result = results.m_ResultFormula.emplace_back();
        result.m_ResultName = recipe.m_RecipeFormula[i].m_ResultName;
        double value = 0.0;
        if (program.Evaluate(i, results.m_ResultMarker, value) == 1) {
            result.m_Status = status::kSuccess;
            result.m_Value = value;
        } else {
            result.m_Status = status::kFormulaFailed;
        }
    }
    return status::kSuccess;
}

}  // namespace edgetriangle::formula
