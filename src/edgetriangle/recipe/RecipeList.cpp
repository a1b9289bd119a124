#include "edgetriangle/recipe/RecipeList.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "edgetriangle/framework/AtomicFile.h"
#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/framework/TextFile.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "edgetriangle/recipe/RecipeFolder.h"
#include "edgetriangle/recipe/RecipeListEntries.h"

namespace edgetriangle::recipe {
namespace {

constexpr std::string_view kCountKey = "RECIPE_COUNT";
constexpr std::string_view kNameKey = "RECIPE_NAME_";
constexpr std::string_view kRecipeFileKey = "RECIPE_RECIPE_FILE_";
constexpr std::string_view kModelFileKey = "RECIPE_MODEL_FILE_";

std::string TextOf(const CKeyValueFile& store, std::string& key, std::string_view prefix, std::string_view suffix)
{
    key.assign(prefix).append(suffix);
    const std::string* value = store.GetValue(key);
    // An absent key and an empty value look the same to the caller; an empty recipe file name
    // later fails the plain name check, and that entry is skipped.
    return value != nullptr ? *value : std::string();
}

bool NamedByAny(const std::vector<CRecipeInfo>& entries, const std::string& name) noexcept
{
    for (const CRecipeInfo& entry : entries) {
        // Both fields are compared, since a file named as a recipe by one entry may be named as a
        // model by another.
        if (entry.m_RecipeFile == name || entry.m_ModelFile == name) return true;
    }
    return false;
}

void RemoveUnlessNamed(const std::vector<CRecipeInfo>& entries, const std::string& name)
{
    std::string path;
    // Names that are not plain, the empty one included, give no path, so nothing is removed for
    // them.
    if (NamedByAny(entries, name) || !RecipeFolderPath(name, path)) return;
    framework::RemoveFile(path);
}

}  // namespace

bool ListFromStore(const CKeyValueFile& store, CRecipeManager& manager)
{
    const std::string* countText = store.GetValue(kCountKey);
    long long count = countText != nullptr ? framework::ParseInt(*countText) : 0;
    if (count < 0) count = 0;
    if (count > kMaxStoredCount) return false;

    std::string key;
    std::string path;
    // Every recipe's records are counted before any is built; the budget
    // below still holds should a file grow in between.
    long long total = 0;
    for (long long k = 0; k < count; ++k) {
        const std::string file = TextOf(store, key, kRecipeFileKey, IndexSuffix(static_cast<std::size_t>(k)));
        CKeyValueFile recipeStore;
        if (!RecipeFolderPath(file, path) || !recipeStore.Read(path)) continue;
        // A refused recipe counts as -1 and is raised to 0, so it cannot lower the total. Four
        // recipes of 300000 records make 1200000 and stop the load; three make 900000 and pass.
        total += std::max(RecipeRecordCount(recipeStore), 0LL);
        if (total > kMaxTotalRecords) return false;
    }

    std::vector<CRecipeInfo> entries;
    std::vector<CRecipeTriangle> recipes;
    long long budget = kMaxTotalRecords;
    for (long long k = 0; k < count; ++k) {
        const std::string suffix = IndexSuffix(static_cast<std::size_t>(k));
        CRecipeInfo entry;
        entry.m_RecipeName = TextOf(store, key, kNameKey, suffix);
        entry.m_RecipeFile = TextOf(store, key, kRecipeFileKey, suffix);
        entry.m_ModelFile = TextOf(store, key, kModelFileKey, suffix);
        CRecipeTriangle recipe;
        // A skipped entry goes into neither list, which keeps the indexes matched. If the second
        // of three recipe files is missing, the first and third become 0 and 1.
        if (!RecipeFolderPath(entry.m_RecipeFile, path)) continue;
        const RecipeRead read = ReadRecipeFile(path, recipe, budget);
        if (read == RecipeRead::OverBudget) return false;
        if (read != RecipeRead::Done) continue;
        entries.push_back(std::move(entry));
        recipes.push_back(std::move(recipe));
    }

    // Nothing before this point touches the manager, so a failed load leaves its previous contents
    // in place.
    manager.Reset();
    manager.m_RecipeInfo = std::move(entries);
    manager.m_RecipeTriangle = std::move(recipes);
    return true;
}

bool ReadRecipeListEntries(const CString& listPath, std::vector<RecipeListEntry>& entries) noexcept
{
    entries.clear();
    try {
        CKeyValueFile store;
        if (!store.Read(listPath)) return false;
        const std::string* countText = store.GetValue(kCountKey);
        const long long count = countText != nullptr ? std::max(framework::ParseInt(*countText), 0) : 0;
        if (count > kMaxStoredCount) return false;
        std::string key;
        for (long long k = 0; k < count; ++k) {
            const std::string suffix = IndexSuffix(static_cast<std::size_t>(k));
            RecipeListEntry entry;
            entry.name = TextOf(store, key, kNameKey, suffix);
            entry.recipeFile = TextOf(store, key, kRecipeFileKey, suffix);
            entry.hasRecipeFile = store.GetValue(key) != nullptr;
            entries.push_back(std::move(entry));
        }
        return true;
    } catch (const std::bad_alloc&) {
        entries.clear();
        return false;
    }
}

bool ListToStore(const CRecipeManager& manager, CKeyValueFile& store)
{
    const std::vector<CRecipeInfo>& entries = manager.m_RecipeInfo;
    if (entries.size() > static_cast<std::size_t>(kMaxStoredCount)) return false;
    store.SetValue(kCountKey, framework::FormatInt(static_cast<long long>(entries.size())));
    std::string key;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string suffix = IndexSuffix(i);
        // Names are not checked for line breaks here; the store's Format refuses them later.
        store.SetValue(key.assign(kNameKey).append(suffix), entries[i].m_RecipeName);
        store.SetValue(key.assign(kRecipeFileKey).append(suffix), entries[i].m_RecipeFile);
        store.SetValue(key.assign(kModelFileKey).append(suffix), entries[i].m_ModelFile);
    }
    return true;
}

bool ReadRecipeList(const std::string& listPath, CRecipeManager& manager)
{
    CKeyValueFile store;
    return store.Read(listPath) && ListFromStore(store, manager);
}

bool WriteRecipeList(const std::string& listPath, const CRecipeManager& manager)
{
    // The list text is settled first, so a list that cannot be stored
    // changes no file at all.
    CKeyValueFile store;
    std::string text;
    if (!ListToStore(manager, store) || !store.Format(text)) return false;

    const std::vector<CRecipeInfo>& entries = manager.m_RecipeInfo;
    // Only indexes present in both lists have a recipe to write. An entry without one is still
    // named in the list, but its file is left as it is.
    const std::size_t paired = entries.size() < manager.m_RecipeTriangle.size() ? entries.size()
                                                                                 : manager.m_RecipeTriangle.size();
    bool allWritten = true;
    std::string path;
    for (std::size_t i = 0; i < paired; ++i) {
        if (!RecipeFolderPath(entries[i].m_RecipeFile, path) || !WriteRecipeFile(path, manager.m_RecipeTriangle[i])) {
            // The loop goes on after a failure, so the other recipes are still saved; only the
            // list file is held back.
            allWritten = false;
        }
    }
    // A list naming a recipe file that was not written would load an old
    // or missing recipe next time.
    return allWritten && framework::WriteFileAtomically(listPath, text);
}

void DeleteRecipeEntry(CRecipeManager& manager, unsigned int index)
{
    std::vector<CRecipeInfo>& entries = manager.m_RecipeInfo;
    if (index < entries.size()) {
        // The entry is taken out before the name checks, so that only the remaining entries can
        // keep a file alive.
        const CRecipeInfo removed = std::move(entries[index]);
        entries.erase(entries.begin() + index);
        RemoveUnlessNamed(entries, removed.m_RecipeFile);
        // When both names are equal, the first call has already dealt with the file.
        if (removed.m_ModelFile != removed.m_RecipeFile) RemoveUnlessNamed(entries, removed.m_ModelFile);
    }
    std::vector<CRecipeTriangle>& recipes = manager.m_RecipeTriangle;
    // Each list has its own bounds check because their lengths may differ. The list file is not
    // rewritten here; that takes a call to WriteRecipeList.
    if (index < recipes.size()) recipes.erase(recipes.begin() + index);
}

}  // namespace edgetriangle::recipe
