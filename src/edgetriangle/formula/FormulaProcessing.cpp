#include "edgetriangle/formula/FormulaProcessing.h"

#include <vector>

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
    std::vector<CResultFormula>& formulas = results.m_ResultFormula;
    if (results.m_ResultMarker.empty() || recipe.m_RecipeFormula.empty()) {
        formulas.clear();
        return results.m_ResultMarker.empty() ? status::kNoMarkerResults : status::kNoFormulas;
    }
    // The last results' records are written over, so their names keep
    // their storage; a failure on the way leaves none of them.
    try {
        if (!program.Matches(recipe.m_RecipeFormula, results.m_ResultMarker.size()))
            program.Make(recipe.m_RecipeFormula, results.m_ResultMarker.size());
        const std::size_t count = recipe.m_RecipeFormula.size();
        formulas.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            CResultFormula& result = formulas[i];
            result.m_ResultName = recipe.m_RecipeFormula[i].m_ResultName;
            double value = 0.0;
            const bool evaluated = program.Evaluate(i, results.m_ResultMarker, value) == 1;
            result.m_Status = evaluated ? status::kSuccess : status::kFormulaFailed;
            result.m_Value = evaluated ? value : 0.0;
        }
    } catch (...) {
        formulas.clear();
        throw;
    }
    return status::kSuccess;
}

}  // namespace edgetriangle::formula
