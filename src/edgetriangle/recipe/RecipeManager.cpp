/*
 * Holds recipe entries and recipes in two vectors that belong together by index. Reading, writing
 * and deleting are passed to the functions of RecipeList.h, while the other members work on the
 * vectors directly. Members that copy, grow or touch files catch std::exception and report 0 or
 * return silently. The entry setters leave m_RecipeTriangle alone, so the two lists can differ in
 * length.
 */
#include "edgetriangle/recipe/RecipeManager.h"

#include <exception>

#include "edgetriangle/recipe/RecipeFile.h"
#include "edgetriangle/recipe/RecipeList.h"

using namespace edgetriangle::recipe;

void CRecipeInfo::Reset()
{
    m_RecipeName.clear();
    m_RecipeFile.clear();
    m_ModelFile.clear();
    m_Reserved.clear();
}

CRecipeManager::CRecipeManager(const CString& listPath) { ReadRecipeInfo(listPath); }

void CRecipeManager::Reset()
{
    m_RecipePath.clear();
    m_InfoFileName = "RecipeTriangle.ini";
    m_RecipeInfo.clear();
    m_RecipeTriangle.clear();
}

unsigned int CRecipeManager::GetRecipeInfoCount() const { return static_cast<unsigned int>(m_RecipeInfo.size()); }

unsigned int CRecipeManager::GetRecipeTriangleCount() const
{
    return static_cast<unsigned int>(m_RecipeTriangle.size());
}

CRecipeInfo* CRecipeManager::GetRecipeInfo(unsigned int index)
{
    return index < m_RecipeInfo.size() ? &m_RecipeInfo[index] : nullptr;
}

CRecipeTriangle* CRecipeManager::GetRecipeTriangle(unsigned int index)
{
    return index < m_RecipeTriangle.size() ? &m_RecipeTriangle[index] : nullptr;
}

void CRecipeManager::SetRecipeInfoCount(unsigned int count)
{
    if (count > kMaxStoredCount) return;
    try {
        // A failed resize leaves the vector as it was, so swallowing the exception loses nothing.
        m_RecipeInfo.resize(count);
    } catch (const std::exception&) {
    }
}

void CRecipeManager::SetRecipeInfo(const std::vector<CRecipeInfo>& entries)
{
    if (&entries == &m_RecipeInfo) return;
    try {
        // The copy is the step that can throw; the old entries stay until the swap, which cannot.
        std::vector<CRecipeInfo> copy(entries);
        m_RecipeInfo.swap(copy);
    } catch (const std::exception&) {
    }
}

int CRecipeManager::SetRecipeInfo(unsigned int index, const CRecipeInfo& entry)
{
    if (index >= m_RecipeInfo.size()) return 0;
    try {
        CRecipeInfo copy(entry);
        m_RecipeInfo[index] = std::move(copy);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

void CRecipeManager::AddRecipe(const CRecipeInfo& entry, const CRecipeTriangle& recipe)
{
    try {
        m_RecipeInfo.push_back(entry);
        // Undoes the first push_back when the second fails, so both lists grow or neither does.
        // Unequal lists stay unequal: with 3 entries and 2 recipes, the new pair lands at indexes
        // 3 and 2.
        try {
            m_RecipeTriangle.push_back(recipe);
        } catch (...) {
            m_RecipeInfo.pop_back();
            throw;
        }
    } catch (const std::exception&) {
    }
}

void CRecipeManager::DeleteRecipe(unsigned int index)
{
    try {
        // The caller gets no sign of a failure, since nothing is returned and the exception ends
        // here.
        DeleteRecipeEntry(*this, index);
    } catch (const std::exception&) {
    }
}

int CRecipeManager::ReadRecipeInfo(const CString& listPath)
{
    try {
        return ReadRecipeList(listPath, *this) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int CRecipeManager::WriteRecipeInfo(const CString& listPath) const
{
    try {
        return WriteRecipeList(listPath, *this) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
