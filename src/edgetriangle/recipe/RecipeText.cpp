#include "edgetriangle/recipe/RecipeText.h"

#include <new>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFile.h"

namespace edgetriangle::recipe {

bool RecipeFromText(std::string_view text, CRecipeTriangle& recipe) noexcept
{
    try {
        CKeyValueFile store;
        store.ReadText(text);
        return RecipeFromStore(store, recipe);
    } catch (const std::bad_alloc&) {
        recipe.Reset();
        return false;
    }
}

bool RecipeToText(const CRecipeTriangle& recipe, std::string& text) noexcept
{
    try {
        CKeyValueFile store;
        return RecipeToStore(recipe, store) && store.Format(text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int ParseRecipeInteger(std::string_view text) noexcept { return framework::ParseInt(text); }

double ParseRecipeReal(std::string_view text, std::size_t* consumed) noexcept
{
    try {
        return framework::ParseReal(text, consumed);
    } catch (const std::bad_alloc&) {
        if (consumed != nullptr) *consumed = 0;
        return 0.0;
    }
}

std::string FormatRecipeReal(double value) { return framework::FormatFixed(value, 8); }

}  // namespace edgetriangle::recipe
