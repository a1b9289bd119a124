#include "edgetriangle/recipe/RecipeManager.h"

// Placeholder until the recipe list lands.
void CRecipeInfo::Reset() { *this = CRecipeInfo(); }
CRecipeManager::CRecipeManager(const CString& listPath) { ReadRecipeInfo(listPath); }
void CRecipeManager::Reset() { *this = CRecipeManager(); }
unsigned int CRecipeManager::GetRecipeInfoCount() const { return static_cast<unsigned int>(m_RecipeInfo.size()); }
unsigned int CRecipeManager::GetRecipeTriangleCount() const { return static_cast<unsigned int>(m_RecipeTriangle.size()); }
CRecipeInfo* CRecipeManager::GetRecipeInfo(unsigned int index) { return index < m_RecipeInfo.size() ? &m_RecipeInfo[index] : nullptr; }
CRecipeTriangle* CRecipeManager::GetRecipeTriangle(unsigned int index) { return index < m_RecipeTriangle.size() ? &m_RecipeTriangle[index] : nullptr; }
void CRecipeManager::SetRecipeInfoCount(unsigned int) {}
void CRecipeManager::SetRecipeInfo(const std::vector<CRecipeInfo>&) {}
int CRecipeManager::SetRecipeInfo(unsigned int, const CRecipeInfo&) { return 0; }
void CRecipeManager::AddRecipe(const CRecipeInfo&, const CRecipeTriangle&) {}
void CRecipeManager::DeleteRecipe(unsigned int) {}
int CRecipeManager::ReadRecipeInfo(const CString&) { return 0; }
int CRecipeManager::WriteRecipeInfo(const CString&) const { return 0; }
