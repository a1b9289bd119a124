/*
 * Edits a formula's item list, checking each given index against the current count. Changing the
 * items does not touch m_Formulation, so the two forms can differ.
 */
#include "edgetriangle/records/RecipeFormula.h"

namespace {
constexpr int kMaxItemCount = 100000;
}

void CRecipeFormula::Reset()
{
    m_ResultName.clear();
    m_Formulation.clear();
    m_Items.clear();
}

int CRecipeFormula::GetItemCount() const { return static_cast<int>(m_Items.size()); }

void CRecipeFormula::SetItemCount(int count)
{
    // Tested while still signed: -1 cast to size_t would become a huge size.
    if (count < 0 || count > kMaxItemCount) return;
    m_Items.resize(static_cast<std::size_t>(count));
}

const CFormulaItem* CRecipeFormula::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return &m_Items[static_cast<std::size_t>(index)];
}

void CRecipeFormula::SetItem(int index, const CFormulaItem& item)
{
    if (index < 0 || index >= GetItemCount()) return;
    m_Items[static_cast<std::size_t>(index)] = item;
}

void CRecipeFormula::AddItem(const CFormulaItem& item) { m_Items.push_back(item); }
