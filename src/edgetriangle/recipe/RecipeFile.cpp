#include "edgetriangle/records/RecipeTriangle.h"

// Placeholder until recipe files land.
CRecipeTriangle::CRecipeTriangle(const CString& path) { ReadRecipe(path); }
int CRecipeTriangle::ReadRecipe(const CString&) { Reset(); return 0; }
int CRecipeTriangle::WriteRecipe(const CString&) const { return 0; }
