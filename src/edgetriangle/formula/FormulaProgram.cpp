#include "edgetriangle/formula/FormulaProgram.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "edgetriangle/formula/ReferenceResolver.h"
#include "edgetriangle/framework/NumberText.h"

namespace edgetriangle::formula {

namespace {

constexpr int kDecimals = 6;  // as the resolved text carries them

// Writes the value's text into its leaf: the digits and the sign that the
// resolved text would hold. False where that text would fail the formula
// whatever the rest: a value that is not finite, a zero divisor (the parser
// refuses a zero number there).
bool ReadValue(CFormulaNode& leaf, const std::vector<CResultMarker>& markers) noexcept
{
    double value = 0.0;
    if (!MarkerQuantity(markers[leaf.m_Marker], leaf.m_Letter, value) || !std::isfinite(value)) return false;
    char text[framework::kFixedIntegerCapacity + kDecimals];
    const std::size_t length = framework::FormatFixed(value, kDecimals, text, text + sizeof text);
    if (length == 0) return false;
    const std::string_view digits(text, length);
    leaf.m_Negative = digits.front() == '-';
    std::size_t position = leaf.m_Negative ? 1 : 0;
    leaf.m_Number = ReadNumber(digits, position);
    return !(leaf.m_Divisor && !leaf.m_Negative && leaf.m_Number == 0.0);
}

}  // namespace

bool CFormulaProgram::Matches(const std::vector<CRecipeFormula>& formulas, std::size_t markerCount) const noexcept
{
    if (!m_Valid || markerCount != m_MarkerCount || formulas.size() != m_Formulas.size()) return false;
    for (std::size_t i = 0; i < formulas.size(); ++i)
        if (formulas[i].m_Formulation != m_Formulas[i].text) return false;
    return true;
}

void CFormulaProgram::Make(const std::vector<CRecipeFormula>& formulas, std::size_t markerCount)
{
    Forget();
    std::vector<Formula> made(formulas.size());
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        Formula& formula = made[i];
        formula.text = formulas[i].m_Formulation;
        formula.parsed = formula.expression.ParseTemplate(formula.text, markerCount, formula.references) == 0;
        if (!formula.parsed) formula.references.clear();
    }
    m_Formulas = std::move(made);
    m_MarkerCount = markerCount;
    m_Valid = true;
}

void CFormulaProgram::Forget() noexcept
{
    m_Valid = false;
    m_Formulas.clear();
}

int CFormulaProgram::Evaluate(std::size_t index, const std::vector<CResultMarker>& markers, double& value)
{
    if (!m_Valid || index >= m_Formulas.size() || markers.size() != m_MarkerCount) return 0;
    Formula& formula = m_Formulas[index];
    if (!formula.parsed) {
        return ResolveFormulation(formula.text, markers, m_Resolved) == 1 && m_Parsed.Parse(m_Resolved) == 0 &&
               m_Parsed.Evaluate(value) == 0;
    }
    for (CFormulaNode* leaf : formula.references)
        if (!ReadValue(*leaf, markers)) return 0;
    return formula.expression.Evaluate(value) == 0 ? 1 : 0;
}

}  // namespace edgetriangle::formula
