#pragma once

// Shared by the recipe fuzz targets: two recipes are the same when every
// stored field matches, reals as their 8-decimal text.
#include <string>
#include <type_traits>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/recipe/RecipeFields.h"
#include "edgetriangle/records/RecipeTriangle.h"

namespace recipefuzz {

inline bool SameReal(double a, double b)
{
    return edgetriangle::framework::FormatFixed(a, 8) == edgetriangle::framework::FormatFixed(b, 8);
}

// Every field the recipe file stores, from the recipe-field catalogue.
template <class Record>
bool SameFields(const Record& a, const Record& b, edgetriangle::recipe::KeyGroup group)
{
    for (const edgetriangle::recipe::RecipeField& field : edgetriangle::recipe::RecipeFields(group)) {
        const edgetriangle::recipe::FieldMember<Record>* member = nullptr;
        if constexpr (std::is_same_v<Record, CRecipeModel>) member = &field.model;
        else member = &field.marker;
        if (member->integer && a.*member->integer != b.*member->integer) return false;
        if (member->real && !SameReal(a.*member->real, b.*member->real)) return false;
    }
    return true;
}

// The one model field without a key keeps its default through a file.
inline bool SameModel(const CRecipeModel& a, const CRecipeModel& b)
{
    return SameFields(a, b, edgetriangle::recipe::KeyGroup::Model) && a.m_Reserved == 1 && b.m_Reserved == 1;
}

inline bool SameMarker(const CRecipeMarker& a, const CRecipeMarker& b)
{
    return SameFields(a, b, edgetriangle::recipe::KeyGroup::Marker);
}

inline bool SameFormula(const CRecipeFormula& a, const CRecipeFormula& b)
{
    for (const edgetriangle::recipe::RecipeField &field :
         edgetriangle::recipe::RecipeFields(edgetriangle::recipe::KeyGroup::Formula))
        if (a.*field.text != b.*field.text) return false;
    return a.m_Items.empty() && b.m_Items.empty();
}

inline bool SameRecipe(const CRecipeTriangle& a, const CRecipeTriangle& b)
{
    if (a.m_RecipeModel.size() != b.m_RecipeModel.size() || a.m_RecipeMarker.size() != b.m_RecipeMarker.size() ||
        a.m_RecipeFormula.size() != b.m_RecipeFormula.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeModel.size(); ++i) {
        if (!SameModel(a.m_RecipeModel[i], b.m_RecipeModel[i])) return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeMarker.size(); ++i) {
        if (!SameMarker(a.m_RecipeMarker[i], b.m_RecipeMarker[i])) return false;
    }
    for (std::size_t i = 0; i < a.m_RecipeFormula.size(); ++i) {
        if (!SameFormula(a.m_RecipeFormula[i], b.m_RecipeFormula[i])) return false;
    }
    return true;
}

inline bool Storable(const std::string& text)
{
    // The length 3 keeps the NUL in the search set; built from the literal alone, the string would
    // end before it.
    return text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

inline bool RecipeTextsStorable(const CRecipeTriangle& recipe)
{
    for (const CRecipeFormula& formula : recipe.m_RecipeFormula) {
        if (!Storable(formula.m_ResultName) || !Storable(formula.m_Formulation)) return false;
    }
    return true;
}

// Counts list entries, so 0 means a recipe without models, markers or formulas.
inline std::size_t RecipeSize(const CRecipeTriangle& recipe)
{
    return recipe.m_RecipeModel.size() + recipe.m_RecipeMarker.size() + recipe.m_RecipeFormula.size();
}

}  // namespace recipefuzz
