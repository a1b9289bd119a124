#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/RecipeTriangle.h"

// One entry of a station's recipe list.
class EDGETRIANGLE_API CRecipeInfo {
public:
    CString m_RecipeName;
    CString m_RecipeFile;   // file name inside the recipe folder
    CString m_ModelFile;    // file name inside the recipe folder; never opened
    CString m_Reserved;

    void Reset();
};

// A station's recipe list with its recipes (recipe i belongs to entry i).
// Recipe and model files lie in the recipe folder: $EDGETRIANGLE_RECIPE_DIR
// when set, else /var/lib/edgetriangle/RecipeTriangle/. File names must be
// plain names: empty, ".", "..", or names holding '/', '\' or NUL are never
// opened, written or deleted.
class EDGETRIANGLE_API CRecipeManager {
public:
    CString m_RecipePath;
    CString m_InfoFileName = "RecipeTriangle.ini";
    std::vector<CRecipeInfo> m_RecipeInfo;
    std::vector<CRecipeTriangle> m_RecipeTriangle;

    CRecipeManager() = default;
    // Reads the list file; an unreadable list leaves the manager empty.
    explicit CRecipeManager(const CString& listPath);

    void Reset();

    unsigned int GetRecipeInfoCount() const;
    unsigned int GetRecipeTriangleCount() const;
    std::vector<CRecipeInfo>* GetRecipeInfo() { return &m_RecipeInfo; }
    CRecipeInfo* GetRecipeInfo(unsigned int index);
    std::vector<CRecipeTriangle>* GetRecipeTriangle() { return &m_RecipeTriangle; }
    CRecipeTriangle* GetRecipeTriangle(unsigned int index);
    // Entries only; a count above 100000 changes nothing.
    void SetRecipeInfoCount(unsigned int count);
    void SetRecipeInfo(const std::vector<CRecipeInfo>& entries);
    // 1, or 0 for an index out of range.
    int SetRecipeInfo(unsigned int index, const CRecipeInfo& entry);
    void AddRecipe(const CRecipeInfo& entry, const CRecipeTriangle& recipe);
    // Removes entry and recipe and deletes their files, except files that a
    // remaining entry still names.
    void DeleteRecipe(unsigned int index);

    // 1 when the list file was read (entries whose recipe file cannot be
    // read are dropped), 0 when it cannot be read (manager unchanged).
    int ReadRecipeInfo(const CString& listPath);
    // Writes every recipe file, then the list file. 1 when all of them were
    // written; 0 otherwise, and the old list file then stays. A list whose
    // texts cannot be stored (line feed, carriage return, NUL) or that holds
    // more than 100000 entries writes no file at all.
    int WriteRecipeInfo(const CString& listPath) const;
};
