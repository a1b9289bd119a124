// The item form: parse, write back, parse the written text again; the
// written form must be a fixed point, and the computation must not fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "edgetriangle/records/RecipeFormula.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    const CString text(reinterpret_cast<const char*>(data), size);
    CRecipeFormula formula;
    const int found = CRecipeFormula::GetRecipeFormula(text, formula);
    Check(found == (formula.GetItemCount() > 0 ? 1 : 0));
    (void)formula.CalculateFormula();

    const CString written = CRecipeFormula::SetFormulaString(formula);
    CRecipeFormula again;
    Check(CRecipeFormula::GetRecipeFormula(written, again) == found);
    Check(again.GetItemCount() == formula.GetItemCount());
    for (int i = 0; i < formula.GetItemCount(); ++i) {
        Check(again.GetItem(i)->m_ValueType == formula.GetItem(i)->m_ValueType);
        Check(again.GetItem(i)->m_Operator == formula.GetItem(i)->m_Operator);
    }
    Check(CRecipeFormula::SetFormulaString(again) == written);
    (void)again.CalculateFormula();
    return 0;
}
