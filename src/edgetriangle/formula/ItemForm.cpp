#include "edgetriangle/records/RecipeFormula.h"

// Placeholder until the item form lands.
double CRecipeFormula::CalculateFormula() const { return 0.0; }
int CRecipeFormula::GetRecipeFormula(const CString&, CRecipeFormula& formula) { formula.m_Items.clear(); return 0; }
CString CRecipeFormula::SetFormulaString(const CRecipeFormula&) { return CString(); }
