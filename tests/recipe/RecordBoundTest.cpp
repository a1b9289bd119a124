// A fixed bound on the records one read may build, over a recipe file or a
// whole recipe list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "edgetriangle/recipe/RecipeManager.h"
#include "recipe/RecipeTestSupport.h"

using edgetriangle::recipe::CKeyValueFile;
using edgetriangle::recipe::kMaxTotalRecords;
using edgetriangle::recipe::RecipeFromStore;
using edgetriangle::recipe::RecipeRead;
using edgetriangle::recipe::RecipeRecordCount;
using recipetest::RecipeDirScope;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

// 61 bytes that ask for 300000 records.
const std::string kHugeRecipe = "MODEL_COUNT=100000\nMARKER_COUNT=100000\nFORMULA_COUNT=100000\n";

// EXPECT_TRUE is used because the ASSERT macros need a function that returns void. Each call
// overwrites the same store.txt.
CKeyValueFile Store(const std::string& text, const TempFolder& folder)
{
    const std::string path = folder.Path("store.txt");
    WriteBytes(path, text);
    CKeyValueFile store;
    EXPECT_TRUE(store.Read(path));
    return store;
}

// A list whose first entry names `first` and the others `file`.
std::string ListNaming(const std::string& file, int times, const std::string& first = "")
{
    std::string text = "RECIPE_COUNT=" + std::to_string(times) + "\n";
    for (int i = 0; i < times; ++i) {
        const std::string suffix = (i < 10 ? "0" : "") + std::to_string(i);
        const std::string& named = i == 0 && !first.empty() ? first : file;
        text += "RECIPE_NAME_" + suffix + "=n\nRECIPE_RECIPE_FILE_" + suffix + "=" + named + "\n";
    }
    return text;
}

}  // namespace

// Records are charged in full or not at all. The recipe asks for 2 + 2 + 1 = 5: a budget of 6
// leaves 1 and 5 leaves 0, while 4 is refused and stays 4.
TEST(RecordBound, ARecipeTakesItsRecordsFromTheBudget)
{
    TempFolder folder;
    const CKeyValueFile store = Store("MODEL_COUNT=2\nMARKER_COUNT=2\nFORMULA_COUNT=1\n", folder);
    EXPECT_EQ(RecipeRecordCount(store), 5);
    struct Case {
        long long budget;
        RecipeRead read;
        long long left;
        unsigned markers;
    };
    for (const Case c : {Case{6, RecipeRead::Done, 1, 2}, Case{5, RecipeRead::Done, 0, 2},
                         Case{4, RecipeRead::OverBudget, 4, 0}, Case{0, RecipeRead::OverBudget, 0, 0}}) {
        CRecipeTriangle recipe;
        // A marker from before the read shows what happens to old contents: Done gives the 2
        // markers read, not 3, and OverBudget gives 0, so a refused recipe ends up empty.
        recipe.AddRecipeMarker(CRecipeMarker());
        long long budget = c.budget;
        EXPECT_EQ(RecipeFromStore(store, recipe, budget), c.read) << c.budget;
        EXPECT_EQ(budget, c.left) << c.budget;
        EXPECT_EQ(recipe.GetRecipeMarkerCount(), c.markers) << c.budget;
    }
    // One count that is too large makes the result -1 instead of a sum. A negative count adds
    // nothing rather than lowering the sum, so -4 and 3 give 3.
    EXPECT_EQ(RecipeRecordCount(Store("MARKER_COUNT=100001\n", folder)), -1);
    EXPECT_EQ(RecipeRecordCount(Store("MARKER_COUNT=-4\nFORMULA_COUNT=3\n", folder)), 3);
}

// The entries of a list share one budget. Three huge recipes take 900000 of the 1000000 and the
// fourth does not fit, which fails the whole read instead of dropping that entry.
TEST(RecordBound, AListAskingForMoreThanTheBoundFailsAndChangesNothing)
{
    // Ties the numbers below to the bound: 4 * 300000 = 1200000 has to stay above it.
    static_assert(kMaxTotalRecords == 1000000);
    TempFolder folder;
    const RecipeDirScope scope(folder.Path());
    WriteBytes(folder.Path("huge"), kHugeRecipe);
    WriteBytes(folder.Path("small"), "MARKER_COUNT=1\n");
    // Four times 300000 records is above the bound.
    for (const std::string& list : {ListNaming("huge", 4), ListNaming("huge", 300),
                                    ListNaming("huge", 5, "small")}) {
        WriteBytes(folder.Path("list.ini"), list);
        CRecipeManager manager;
        // Stands for earlier contents, which must still be there after the failed read.
        manager.AddRecipe(CRecipeInfo(), CRecipeTriangle());
        EXPECT_EQ(manager.ReadRecipeInfo(folder.Path("list.ini")), 0);
        EXPECT_EQ(manager.GetRecipeInfoCount(), 1u);
        EXPECT_EQ(manager.GetRecipeTriangleCount(), 1u);
    }
    // Entries that do not read count nothing.
    WriteBytes(folder.Path("broken"), "MARKER_COUNT=100001\n");
    // Charged at their stated counts, the 20 entries would come to 2000020 and break the bound.
    // They are dropped uncharged instead, so the read returns 1 with an empty list.
    WriteBytes(folder.Path("list.ini"), ListNaming("broken", 20));
    CRecipeManager manager;
    EXPECT_EQ(manager.ReadRecipeInfo(folder.Path("list.ini")), 1);
    EXPECT_EQ(manager.GetRecipeInfoCount(), 0u);
}
