/*
 * Stores the models, markers and formulas of a recipe in three independent vectors. Each list has
 * the same set of operations, built on ElementAt, ReplaceList and EraseAt, which do the index and
 * self-assignment checks. Nothing here catches exceptions, so an allocation failure while adding
 * or replacing reaches the caller.
 */
#include "edgetriangle/records/RecipeTriangle.h"

#include "edgetriangle/records/ListOps.h"

using namespace edgetriangle::records;

void CRecipeTriangle::Reset()
{
    m_RecipeModel.clear();
    m_RecipeMarker.clear();
    m_RecipeFormula.clear();
}

// The pointer refers to the element inside the vector; adding, deleting or replacing models can
// invalidate it.
CRecipeModel* CRecipeTriangle::GetRecipeModel(unsigned int index) { return ElementAt(m_RecipeModel, index); }
unsigned int CRecipeTriangle::GetRecipeModelCount() const { return static_cast<unsigned int>(m_RecipeModel.size()); }
void CRecipeTriangle::SetRecipeModel(const std::vector<CRecipeModel>& models) { ReplaceList(m_RecipeModel, models); }
void CRecipeTriangle::AddRecipeModel(const CRecipeModel& model) { m_RecipeModel.push_back(model); }
// Later models move down one place: after deleting index 0 of three, the old index 1 is found at
// 0.
void CRecipeTriangle::DelRecipeModel(unsigned int index) { EraseAt(m_RecipeModel, index); }
void CRecipeTriangle::ResetRecipeModel() { m_RecipeModel.clear(); }

CRecipeMarker* CRecipeTriangle::GetRecipeMarker(unsigned int index) { return ElementAt(m_RecipeMarker, index); }
unsigned int CRecipeTriangle::GetRecipeMarkerCount() const { return static_cast<unsigned int>(m_RecipeMarker.size()); }
void CRecipeTriangle::SetRecipeMarker(const std::vector<CRecipeMarker>& markers) { ReplaceList(m_RecipeMarker, markers); }
void CRecipeTriangle::AddRecipeMarker(const CRecipeMarker& marker) { m_RecipeMarker.push_back(marker); }
void CRecipeTriangle::DelRecipeMarker(unsigned int index) { EraseAt(m_RecipeMarker, index); }
void CRecipeTriangle::ResetRecipeMarker() { m_RecipeMarker.clear(); }

CRecipeFormula* CRecipeTriangle::GetRecipeFormula(unsigned int index) { return ElementAt(m_RecipeFormula, index); }
unsigned int CRecipeTriangle::GetRecipeFormulaCount() const { return static_cast<unsigned int>(m_RecipeFormula.size()); }
// Each formula is copied together with its item vector, so later changes to the argument do not
// show here.
void CRecipeTriangle::SetRecipeFormula(const std::vector<CRecipeFormula>& formulas) { ReplaceList(m_RecipeFormula, formulas); }
void CRecipeTriangle::AddRecipeFormula(const CRecipeFormula& formula) { m_RecipeFormula.push_back(formula); }
void CRecipeTriangle::DelRecipeFormula(unsigned int index) { EraseAt(m_RecipeFormula, index); }
void CRecipeTriangle::ResetRecipeFormula() { m_RecipeFormula.clear(); }
