#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/FormulaItem.h"

// One formula: the name its result is reported under, the formulation the
// engine evaluates, and an optional item form for the host.
class EDGETRIANGLE_API CRecipeFormula {
public:
    CString m_ResultName;
    CString m_Formulation;
    std::vector<CFormulaItem> m_Items;

    void Reset();

    int GetItemCount() const;
    // Resizes the items; new ones carry the defaults. A negative count or
    // one above 100000 changes nothing.
    void SetItemCount(int count);
    // Null for an index out of range.
    const CFormulaItem* GetItem(int index) const;
    // Does nothing for an index out of range.
    void SetItem(int index, const CFormulaItem& item);
    void AddItem(const CFormulaItem& item);

    // The items combined strictly left to right; 0.0 without items.
    double CalculateFormula() const;
    // Parses the item form into formula.m_Items (replacing them); 1 when at
    // least one item was found, else 0.
    static int GetRecipeFormula(const CString& text, CRecipeFormula& formula);
    // The item form of formula.m_Items.
    static CString SetFormulaString(const CRecipeFormula& formula);
};
