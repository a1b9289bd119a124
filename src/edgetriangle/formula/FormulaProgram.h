#pragma once

#include <cstddef>
#include <vector>

#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/RecipeFormula.h"
#include "edgetriangle/records/ResultMarker.h"

namespace edgetriangle::formula {

// A recipe's formulas parsed once for results of a given number of markers,
// so that each evaluation only reads the marker values. It is keyed by the
// formulation texts themselves and the marker count: Matches compares them
// on every use, so a change by any route (a new recipe, a host writing into
// the engine's recipe) is seen before anything kept is used. Results are
// bit for bit those of resolving the references into the text, parsing and
// evaluating it: a formula whose tokens would depend on its values (see
// ParseTemplate), or that does not parse, is resolved and parsed on each
// evaluation as before.
class CFormulaProgram {
public:
    bool Matches(const std::vector<CRecipeFormula>& formulas, std::size_t markerCount) const noexcept;
    // Parses every formula. Throws std::bad_alloc, leaving the program
    // empty (it matches nothing).
    void Make(const std::vector<CRecipeFormula>& formulas, std::size_t markerCount);
    void Forget() noexcept;

    // Formula `index` of the program over `markers` (as many as it was
    // made for): 1 and its value, or 0 when it fails. The text path may
    // throw std::bad_alloc.
    int Evaluate(std::size_t index, const std::vector<CResultMarker>& markers, double& value);

private:
    struct Formula {
        CString text;
        bool parsed = false;  // false: resolved and parsed on each evaluation
        CFormulaExpression expression;
        std::vector<CFormulaNode*> references;  // the tree's leaves, in text order
    };

    bool m_Valid = false;
    std::size_t m_MarkerCount = 0;
    std::vector<Formula> m_Formulas;
    CString m_Resolved;  // scratch of the text path
    CFormulaExpression m_Parsed;
};

}  // namespace edgetriangle::formula
