#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/RecipeFormula.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/RecipeModel.h"

// An inspection recipe: models to locate, markers to measure, formulas to
// evaluate. Index-taking getters return null for an index out of range;
// Del... with such an index changes nothing.
class EDGETRIANGLE_API CRecipeTriangle {
public:
    std::vector<CRecipeModel> m_RecipeModel;
    std::vector<CRecipeMarker> m_RecipeMarker;
    std::vector<CRecipeFormula> m_RecipeFormula;

    CRecipeTriangle() = default;
    // Starts empty and reads the recipe file; a failed read leaves it empty.
    explicit CRecipeTriangle(const CString& path);

    void Reset();

    // Recipe file (key=value lines). Read: 1 when the file was read, 0 when
    // it cannot be (the recipe is emptied first in both cases, and a count
    // above 100000 fails the read). Write: 1 when the file was replaced
    // completely; 0 when it could not be, when a text holds a line feed,
    // carriage return or NUL, or when a list is longer than 100000 (it could
    // not be read back); the old file then stays as it was.
    int ReadRecipe(const CString& path);
    int WriteRecipe(const CString& path) const;

    std::vector<CRecipeModel>* GetRecipeModel() { return &m_RecipeModel; }
    CRecipeModel* GetRecipeModel(unsigned int index);
    unsigned int GetRecipeModelCount() const;
    void SetRecipeModel(const std::vector<CRecipeModel>& models);
    void AddRecipeModel(const CRecipeModel& model);
    void DelRecipeModel(unsigned int index);
    void ResetRecipeModel();

    std::vector<CRecipeMarker>* GetRecipeMarker() { return &m_RecipeMarker; }
    CRecipeMarker* GetRecipeMarker(unsigned int index);
    unsigned int GetRecipeMarkerCount() const;
    void SetRecipeMarker(const std::vector<CRecipeMarker>& markers);
    void AddRecipeMarker(const CRecipeMarker& marker);
    void DelRecipeMarker(unsigned int index);
    void ResetRecipeMarker();

    std::vector<CRecipeFormula>* GetRecipeFormula() { return &m_RecipeFormula; }
    CRecipeFormula* GetRecipeFormula(unsigned int index);
    unsigned int GetRecipeFormulaCount() const;
    void SetRecipeFormula(const std::vector<CRecipeFormula>& formulas);
    void AddRecipeFormula(const CRecipeFormula& formula);
    void DelRecipeFormula(unsigned int index);
    void ResetRecipeFormula();
};
