/*
 * Drives CRecipeManager through real files: entries and recipes go in, are written as a list of
 * KEY=value lines plus one file per recipe, and are read back or compared byte for byte. The
 * fixture points EDGETRIANGLE_RECIPE_DIR at a folder inside a temporary tree, so the names in a
 * list resolve there while the list itself lies one level above. Several failure cases take a
 * snapshot of the whole tree and compare it after the call, so a stray or half-finished file shows
 * up as well as a wrong result. The last test does without the fixture and checks how the recipe
 * folder follows the variable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edgetriangle/recipe/RecipeFolder.h"
#include "edgetriangle/recipe/RecipeManager.h"
#include "recipe/RecipeTestSupport.h"

using edgetriangle::recipe::RecipeFolder;
using recipetest::Lines;
using recipetest::ReadBytes;
using recipetest::RecipeDirScope;
using recipetest::Snapshot;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

CRecipeInfo Entry(const std::string& name, const std::string& recipeFile, const std::string& modelFile)
{
    CRecipeInfo entry;
    entry.m_RecipeName = name;
    entry.m_RecipeFile = recipeFile;
    entry.m_ModelFile = modelFile;
    return entry;
}

// Each marker carries its own index in m_RoiLeft, so a test can check the order as well as the
// number: of two markers, the one at index 1 must come back with 1.
CRecipeTriangle RecipeWithMarkers(int markers)
{
    CRecipeTriangle recipe;
    for (int i = 0; i < markers; ++i) {
        CRecipeMarker marker;
        marker.m_RoiLeft = i;
        recipe.AddRecipeMarker(marker);
    }
    return recipe;
}

// A list file at <tmp>/list.ini and a recipe folder <tmp>/recipes/.
class RecipeList : public ::testing::Test {
protected:
    RecipeList() : m_Scope(m_Folder.Path("recipes")) { std::filesystem::create_directory(Recipes("")); }

    // Joins without checking the name: "" gives the folder itself, and "../outside" reaches the
    // temporary folder above it.
    std::string Recipes(const std::string& name) const { return m_Folder.Path("recipes/") + name; }
    std::string ListPath() const { return m_Folder.Path("list.ini"); }
    // ASSERT_EQ returns from this helper, not from the test that called it, so a failed write is
    // reported but the test goes on.
    void WriteRecipeFile(const std::string& name, int markers) const
    {
        ASSERT_EQ(RecipeWithMarkers(markers).WriteRecipe(Recipes(name)), 1);
    }

    // m_Scope is built from a path in m_Folder, and members are built in the order they are
    // declared, so m_Folder must stay first. On the way out the variable is restored before the
    // tree is removed.
    TempFolder m_Folder;
    RecipeDirScope m_Scope;
};

}  // namespace

// WriteRecipeInfo stores the recipes along with the list. The second manager has just the files to
// go by, so the marker counts 1 and 2 show that both recipes were stored under the names in their
// entries.
TEST_F(RecipeList, WritesTheTwoEntryExampleAndReadsItBack)
{
    CRecipeManager manager;
    manager.AddRecipe(Entry("first", "first-recipe", "first-model"), RecipeWithMarkers(1));
    manager.AddRecipe(Entry("second", "second-recipe", "second-model"), RecipeWithMarkers(2));
    ASSERT_EQ(manager.WriteRecipeInfo(ListPath()), 1);
    // The whole text is compared, which also fixes the key order, the two-digit index and the
    // newline at the end.
    EXPECT_EQ(ReadBytes(ListPath()),
              Lines({"RECIPE_COUNT=2", "RECIPE_NAME_00=first", "RECIPE_RECIPE_FILE_00=first-recipe",
                     "RECIPE_MODEL_FILE_00=first-model", "RECIPE_NAME_01=second",
                     "RECIPE_RECIPE_FILE_01=second-recipe", "RECIPE_MODEL_FILE_01=second-model"}));
    EXPECT_FALSE(std::filesystem::exists(Recipes("first-model")));  // model files are never written

    const CRecipeManager read(ListPath());
    ASSERT_EQ(read.GetRecipeInfoCount(), 2u);
    // The two lists run in parallel: the recipe at index i belongs to the entry at index i.
    ASSERT_EQ(read.GetRecipeTriangleCount(), 2u);
    EXPECT_EQ(read.m_RecipeInfo[1].m_RecipeName, "second");
    EXPECT_EQ(read.m_RecipeInfo[1].m_RecipeFile, "second-recipe");
    EXPECT_EQ(read.m_RecipeInfo[1].m_ModelFile, "second-model");
    EXPECT_EQ(read.m_RecipeTriangle[0].GetRecipeMarkerCount(), 1u);
    EXPECT_EQ(read.m_RecipeTriangle[1].GetRecipeMarkerCount(), 2u);
    EXPECT_EQ(read.m_RecipeTriangle[1].m_RecipeMarker[1].m_RoiLeft, 1);
    // The path given to the constructor is not taken over into m_InfoFileName, which keeps its
    // default although list.ini was read.
    EXPECT_EQ(read.m_InfoFileName, "RecipeTriangle.ini");
}

// One bad entry does not fail the read: it is dropped with its recipe, the rest move up, and the
// result is still 1. A missing name is no reason to drop an entry; it is kept with an empty one.
TEST_F(RecipeList, ReadingDropsEntriesWhoseRecipeDoesNotRead)
{
    WriteRecipeFile("b", 2);
    WriteRecipeFile("c", 3);
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> names;  // of the entries kept, in order
    };
    // The count decides which indexes are looked at: with 1, the recipe at 01 is ignored, and a
    // missing or negative count means no entries. In the last case the carriage returns must not
    // end up in the count, the name or the file name; indexes 02 to 04 name no file, so a count of
    // 5 would keep the same two entries as 2.
    const Case cases[] = {
        {{"RECIPE_COUNT=2", "RECIPE_NAME_00=A", "RECIPE_RECIPE_FILE_00=missing", "RECIPE_NAME_01=B",
          "RECIPE_RECIPE_FILE_01=b"},
         {"B"}},
        {{"RECIPE_NAME_00=B", "RECIPE_RECIPE_FILE_00=b"}, {}},                              // no count
        {{"RECIPE_COUNT=1", "RECIPE_NAME_00=B"}, {}},                                        // no file key
        {{"RECIPE_COUNT=1", "RECIPE_RECIPE_FILE_00=b"}, {""}},                               // no name key
        {{"RECIPE_COUNT=1", "RECIPE_RECIPE_FILE_00=b", "RECIPE_RECIPE_FILE_01=c"}, {""}},    // beyond count
        {{"RECIPE_COUNT=-3", "RECIPE_RECIPE_FILE_00=b"}, {}},
        {{"RECIPE_COUNT=2\r", "RECIPE_NAME_00=C\r", "RECIPE_RECIPE_FILE_00=c\r", "RECIPE_NAME_01=B",
          "RECIPE_RECIPE_FILE_01=b", "RECIPE_COUNT=5"},
         {"C", "B"}},
    };
    for (const Case& c : cases) {
        WriteBytes(ListPath(), Lines(c.lines));
        CRecipeManager manager;
        // Old contents are put in first because a read that succeeds must replace them, even if it
        // keeps nothing: the list without a count returns 1 and leaves both lists empty.
        manager.AddRecipe(Entry("old", "old", "old"), CRecipeTriangle());
        manager.m_RecipePath = "set by host";
        ASSERT_EQ(manager.ReadRecipeInfo(ListPath()), 1) << c.lines[0];
        // Asserted rather than expected, since the loop below indexes the entries up to this size.
        ASSERT_EQ(manager.GetRecipeInfoCount(), c.names.size()) << c.lines[0];
        ASSERT_EQ(manager.GetRecipeTriangleCount(), c.names.size());
        EXPECT_TRUE(manager.m_RecipePath.empty());
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(manager.m_RecipeInfo[i].m_RecipeName, c.names[i]);
    }

    // The surviving entry is renumbered from 00 on the next write.
    WriteBytes(ListPath(), Lines(cases[0].lines));
    CRecipeManager manager(ListPath());
    // The source has no RECIPE_MODEL_FILE key, yet the write puts one out with an empty value, so
    // a list that is read and rewritten need not match its source.
    ASSERT_EQ(manager.WriteRecipeInfo(ListPath()), 1);
    EXPECT_EQ(ReadBytes(ListPath()),
              Lines({"RECIPE_COUNT=1", "RECIPE_NAME_00=B", "RECIPE_RECIPE_FILE_00=b", "RECIPE_MODEL_FILE_00="}));
}

// A list that fails as a whole returns 0 and changes nothing, unlike a single bad entry, which is
// dropped from a read that succeeds.
TEST_F(RecipeList, UnreadableListsLeaveTheManagerUnchanged)
{
    WriteRecipeFile("b", 1);
    std::filesystem::create_directory(m_Folder.Path("dir"));
    const std::string tooMany = m_Folder.Path("too-many.ini");
    // Entry 00 names a recipe that does read, so the count alone makes this fail. Too large a
    // count is refused, not cut down.
    WriteBytes(tooMany, "RECIPE_COUNT=100001\nRECIPE_RECIPE_FILE_00=b\n");
    for (const std::string& path : {m_Folder.Path("missing.ini"), m_Folder.Path("dir"), tooMany}) {
        CRecipeManager manager;
        manager.AddRecipe(Entry("kept", "kept", "kept"), RecipeWithMarkers(1));
        // Differs from the default, so a reset on the way to the failure would be noticed.
        manager.m_InfoFileName = "other.ini";
        EXPECT_EQ(manager.ReadRecipeInfo(path), 0) << path;
        ASSERT_EQ(manager.GetRecipeInfoCount(), 1u);
        EXPECT_EQ(manager.m_RecipeInfo[0].m_RecipeName, "kept");
        EXPECT_EQ(manager.GetRecipeTriangleCount(), 1u);
        EXPECT_EQ(manager.m_InfoFileName, "other.ini");
        // A constructor has no result to return, so here a failed read shows as an empty manager.
        EXPECT_EQ(CRecipeManager(path).GetRecipeInfoCount(), 0u);
    }
}

TEST_F(RecipeList, EntriesWithoutRecipesAndTheIndexOperations)
{
    CRecipeManager manager;
    EXPECT_EQ(manager.SetRecipeInfo(0, Entry("x", "x", "x")), 0);
    EXPECT_EQ(manager.GetRecipeInfo(0), nullptr);
    // A count that is too large is ignored, not clamped: the list stays at 0 entries.
    manager.SetRecipeInfoCount(100001);
    EXPECT_EQ(manager.GetRecipeInfoCount(), 0u);
    // Resizes the entries alone. The recipe list stays empty, so an entry may have no recipe at
    // its index.
    manager.SetRecipeInfoCount(3);
    EXPECT_EQ(manager.GetRecipeInfoCount(), 3u);
    EXPECT_EQ(manager.GetRecipeTriangleCount(), 0u);
    // An empty recipe file name is no failure here, because there is no recipe to store under it.
    // With a recipe at the same index the write would return 0.
    ASSERT_EQ(manager.WriteRecipeInfo(ListPath()), 1);
    EXPECT_EQ(ReadBytes(ListPath()),
              Lines({"RECIPE_COUNT=3", "RECIPE_NAME_00=", "RECIPE_RECIPE_FILE_00=", "RECIPE_MODEL_FILE_00=",
                     "RECIPE_NAME_01=", "RECIPE_RECIPE_FILE_01=", "RECIPE_MODEL_FILE_01=", "RECIPE_NAME_02=",
                     "RECIPE_RECIPE_FILE_02=", "RECIPE_MODEL_FILE_02="}));
    EXPECT_TRUE(std::filesystem::is_empty(Recipes("")));

    CRecipeInfo changed = Entry("n", "r", "m");
    // Entry() leaves this field alone; setting it by hand shows that the whole entry is taken
    // over, not just the name and the two file names.
    changed.m_Reserved = "kept";
    EXPECT_EQ(manager.SetRecipeInfo(2, changed), 1);
    EXPECT_EQ(manager.GetRecipeInfo(2)->m_Reserved, "kept");
    manager.SetRecipeInfoCount(1);
    EXPECT_EQ(manager.GetRecipeInfo(1), nullptr);
    // The argument is what the manager itself handed out, so the call must cope with being given
    // its own data and still hold one entry afterwards.
    manager.SetRecipeInfo(*manager.GetRecipeInfo());
    EXPECT_EQ(manager.GetRecipeInfoCount(), 1u);

    manager.Reset();
    EXPECT_EQ(manager.GetRecipeInfoCount(), 0u);
    EXPECT_EQ(manager.m_InfoFileName, "RecipeTriangle.ini");
}

// The index is padded to at least two digits, not cut to two: 7 becomes 07 and 100 stays 100.
// Entry 100 gets 100 % 3 = 1 marker while its neighbour 99 gets none, so reading the wrong recipe
// file next to it would show.
TEST_F(RecipeList, EntryOneHundredUsesThreeDigits)
{
    CRecipeManager manager;
    for (int i = 0; i <= 100; ++i) {
        const std::string number = std::to_string(i);
        manager.AddRecipe(Entry(number, number + ".rcp", ""), RecipeWithMarkers(i % 3));
    }
    ASSERT_EQ(manager.WriteRecipeInfo(ListPath()), 1);
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(ReadBytes(ListPath()).find("\nRECIPE_NAME_100=100\nRECIPE_RECIPE_FILE_100=100.rcp\n"),
              std::string::npos);
    const CRecipeManager read(ListPath());
    ASSERT_EQ(read.GetRecipeInfoCount(), 101u);
    EXPECT_EQ(read.m_RecipeInfo[100].m_RecipeFile, "100.rcp");
    EXPECT_EQ(read.m_RecipeTriangle[100].GetRecipeMarkerCount(), 1u);
}

// The list may change only when the whole write succeeds; otherwise it could name recipes that
// were never stored.
TEST_F(RecipeList, FailedWritesKeepTheOldList)
{
    WriteBytes(ListPath(), "RECIPE_COUNT=0\n");
    const auto before = Snapshot(m_Folder.Path());

    // A text that cannot be a line: nothing at all is written.
    for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        // Field 0 puts the text into the entry name, field 1 into the model file. A line break
        // would split the value over two lines of the list. The text with the NUL is built with
        // its length of 3, as a plain literal would end after "a".
        for (int field = 0; field < 2; ++field) {
            CRecipeManager manager;
            manager.AddRecipe(field == 0 ? Entry(bad, "r", "m") : Entry("n", "r", bad), RecipeWithMarkers(1));
            EXPECT_EQ(manager.WriteRecipeInfo(ListPath()), 0);
            // The snapshot takes in the recipe folder too, so the recipe "r", which could be
            // stored by itself, must not appear either.
            EXPECT_EQ(Snapshot(m_Folder.Path()), before);
        }
    }

    // A recipe that cannot be written keeps the list that names it as it was.
    CRecipeTriangle unstorable;
    CRecipeFormula formula;
    // Here the entry is fine and the line break sits inside the recipe, so it is storing the
    // recipe that fails.
    formula.m_Formulation = "1\n2";
    unstorable.AddRecipeFormula(formula);
    CRecipeManager manager;
    manager.AddRecipe(Entry("good", "good", ""), RecipeWithMarkers(1));
    manager.AddRecipe(Entry("bad", "bad", ""), unstorable);
    EXPECT_EQ(manager.WriteRecipeInfo(ListPath()), 0);
    // Whether "good" has been stored by now is left open; the test fixes just the list and the
    // absence of "bad".
    EXPECT_EQ(ReadBytes(ListPath()), "RECIPE_COUNT=0\n");
    EXPECT_FALSE(std::filesystem::exists(Recipes("bad")));

    // A folder that already has the recipe's name blocks the write without relying on file
    // permissions, which would not stop a test run as root.
    std::filesystem::create_directory(Recipes("dir"));
    CRecipeManager blocked;
    blocked.AddRecipe(Entry("d", "dir", ""), RecipeWithMarkers(1));
    EXPECT_EQ(blocked.WriteRecipeInfo(ListPath()), 0);
    EXPECT_EQ(ReadBytes(ListPath()), "RECIPE_COUNT=0\n");

    // With no entries, the missing parent folder is the one thing that can fail, so this shows
    // that the write does not create it.
    CRecipeManager fine;
    EXPECT_EQ(fine.WriteRecipeInfo(m_Folder.Path("missing/list.ini")), 0);
}

// A recipe or model name must be a plain file name within the recipe folder. Anything else is
// dropped on reading, fails the write, and is left alone on deleting.
TEST_F(RecipeList, NamesThatLeaveTheFolderAreNeverUsed)
{
    // Files an unsafe name could reach if it were used as a path.
    WriteRecipeFile("../outside", 1);
    std::filesystem::create_directory(Recipes("a"));
    WriteRecipeFile("a/b", 1);
    WriteRecipeFile("c", 1);       // what "c" NUL "d" would open
    WriteRecipeFile("a\\b", 1);    // a legal name here, refused for portability
    const std::string absolute = m_Folder.Path("absolute");
    ASSERT_EQ(RecipeWithMarkers(1).WriteRecipe(absolute), 1);
    const std::vector<std::string> unsafe = {"../outside", absolute, "/etc/passwd", "a/b", "..", ".", "",
                                             "a\\b", std::string("c\0d", 3)};

    // Reading: every entry is dropped.
    std::string list = "RECIPE_COUNT=" + std::to_string(unsafe.size()) + "\n";
    // Nine names give the indexes 0 to 8, so the fixed "0" in the key is enough to make two
    // digits.
    for (std::size_t i = 0; i < unsafe.size(); ++i) {
        list += "RECIPE_RECIPE_FILE_0" + std::to_string(i) + "=" + unsafe[i] + "\n";
    }
    WriteBytes(ListPath(), list);
    EXPECT_EQ(CRecipeManager(ListPath()).GetRecipeInfoCount(), 0u);

    // Writing and deleting: nothing in the tree changes (no file below
    // /etc is ever at stake here).
    const auto before = Snapshot(m_Folder.Path());
    for (const std::string& name : unsafe) {
        if (name == "/etc/passwd") continue;
        CRecipeManager manager;
        // Two markers, while the files set up above have one, so overwriting any of them would
        // change the snapshot.
        manager.AddRecipe(Entry("n", name, "m"), RecipeWithMarkers(2));
        EXPECT_EQ(manager.WriteRecipeInfo(ListPath()), 0) << name;
        EXPECT_EQ(Snapshot(m_Folder.Path()), before) << name;

        // The name is the recipe file of the first entry and the model file of the second, so the
        // two deletes try it in both roles. The second entry moves to index 0 after the first
        // delete.
        manager.AddRecipe(Entry("n", "x", name), CRecipeTriangle());
        manager.DeleteRecipe(0);
        manager.DeleteRecipe(0);
        EXPECT_EQ(manager.GetRecipeInfoCount(), 0u);
        EXPECT_EQ(Snapshot(m_Folder.Path()), before) << name;
    }
}

// DeleteRecipe drops the entry and the recipe at an index, then removes those of its two files
// that no remaining entry names, whether as recipe or as model.
TEST_F(RecipeList, DeleteKeepsFilesThatOtherEntriesName)
{
    for (const char* name : {"a", "b", "c", "shared.png", "own.png"}) WriteBytes(Recipes(name), "x");
    std::filesystem::create_directory(Recipes("folder-model"));
    CRecipeManager manager;
    manager.AddRecipe(Entry("A", "a", "shared.png"), CRecipeTriangle());
    manager.AddRecipe(Entry("B", "b", "shared.png"), CRecipeTriangle());
    manager.AddRecipe(Entry("C", "c", "b"), CRecipeTriangle());  // uses B's recipe file as its model
    // What a file is for follows from the field that names it, not from its ending: own.png is a
    // recipe file here.
    manager.AddRecipe(Entry("D", "own.png", "folder-model"), CRecipeTriangle());
    ASSERT_EQ(manager.WriteRecipeInfo(ListPath()), 1);
    const std::string list = ReadBytes(ListPath());

    manager.DeleteRecipe(4);  // beyond both lists
    EXPECT_EQ(manager.GetRecipeInfoCount(), 4u);
    EXPECT_TRUE(std::filesystem::exists(Recipes("own.png")));

    // Later entries move down after each delete, so index 0 is A here, B in the next call and C in
    // the last one of this series. B still names shared.png, which therefore stays.
    manager.DeleteRecipe(0);
    EXPECT_FALSE(std::filesystem::exists(Recipes("a")));
    EXPECT_TRUE(std::filesystem::exists(Recipes("shared.png")));
    EXPECT_EQ(ReadBytes(ListPath()), list);  // the list file changes only on writing

    manager.DeleteRecipe(0);  // B: its recipe file is still C's model
    EXPECT_TRUE(std::filesystem::exists(Recipes("b")));
    // B was the last entry to name it, so this time the model file goes.
    EXPECT_FALSE(std::filesystem::exists(Recipes("shared.png")));
    ASSERT_EQ(manager.GetRecipeInfoCount(), 2u);
    EXPECT_EQ(manager.m_RecipeInfo[0].m_RecipeName, "C");
    EXPECT_EQ(manager.GetRecipeTriangleCount(), 2u);

    manager.DeleteRecipe(1);  // D: a folder is no file and stays
    EXPECT_FALSE(std::filesystem::exists(Recipes("own.png")));
    EXPECT_TRUE(std::filesystem::is_directory(Recipes("folder-model")));

    // C names c as its recipe and b as its model. Nothing else is left to hold b, so both go.
    manager.DeleteRecipe(0);
    EXPECT_FALSE(std::filesystem::exists(Recipes("b")));
    EXPECT_FALSE(std::filesystem::exists(Recipes("c")));

    // Entries without a recipe and recipes without an entry go one by one.
    manager.SetRecipeInfoCount(1);
    // Index 0 exists in the entry list but not in the recipe list, so the delete has to check the
    // two lengths separately.
    manager.DeleteRecipe(0);
    EXPECT_EQ(manager.GetRecipeInfoCount(), 0u);
}

// The cases run in one process, so a folder remembered from an earlier call would fail the next
// one. Unset and empty both give the default, and a slash is added just where it is missing.
TEST(RecipeFolderPath, ComesFromTheEnvironmentEveryTime)
{
    const struct {
        const char* value;
        const char* folder;
    } cases[] = {
        {nullptr, "/var/lib/edgetriangle/RecipeTriangle/"},
        {"", "/var/lib/edgetriangle/RecipeTriangle/"},
        {"/srv/recipes", "/srv/recipes/"},
        {"/srv/recipes/", "/srv/recipes/"},
        {"relative", "relative/"},
    };
    for (const auto& c : cases) {
        // Made for the null case too, although the variable is unset right after: its destructor
        // puts back the value from before.
        const RecipeDirScope scope(c.value != nullptr ? c.value : "");
        if (c.value == nullptr) unsetenv("EDGETRIANGLE_RECIPE_DIR");
        EXPECT_EQ(RecipeFolder(), c.folder);
    }
}
