/*
 * Tests a store of key and value lines that keeps file order and repeated keys. Bytes go in
 * through Read or ReadText, or entry by entry through SetValue, and come out through GetValue, the
 * parallel Keys and Values lists, or Write. Reading is lenient and skips lines with no equals
 * sign, while Write refuses a whole store if one entry could not stand as a line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "recipe/RecipeTestSupport.h"

using edgetriangle::recipe::CKeyValueFile;
using recipetest::ReadBytes;
using recipetest::Snapshot;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Pairs the two lists by index, so a comparison covers order and repeated keys, which GetValue
// alone would hide.
Entries EntriesOf(const CKeyValueFile& store)
{
    Entries entries;
    for (std::size_t i = 0; i < store.Count(); ++i) entries.emplace_back(store.Keys()[i], store.Values()[i]);
    return entries;
}

}  // namespace

TEST(KeyValueFile, SplitsLinesAtTheFirstEqualsSignAndTrimsNothing)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        Entries expected;
    };
    // The s suffix on the row with \0 keeps the zero bytes in the string; a plain literal would
    // end at the first one. They must come through as ordinary characters.
    const Case cases[] = {
        {"A=1\nB = 2\nC=x=y\n", {{"A", "1"}, {"B ", " 2"}, {"C", "x=y"}}},
        {"no equals\n\n=empty key\nD=\n", {{"", "empty key"}, {"D", ""}}},
        {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},    // written on Windows
        {"A=1\r\r\nB=x\ry", {{"A", "1\r"}, {"B", "x\ry"}}},  // one CR dropped, no final line end
        {"A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        {"K\0=v\0w\nL=\0\n"s, {{"K\0"s, "v\0w"s}, {"L", "\0"s}}},
        {"", {}},
        {"\n\r\n", {}},
    };
    const TempFolder folder;
    const std::string path = folder.Path("store.ini");
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        CKeyValueFile fromFile;
        ASSERT_TRUE(fromFile.Read(path));
        EXPECT_EQ(EntriesOf(fromFile), c.expected) << c.bytes;
        // Parsing from memory must give the same entries as parsing the file.
        CKeyValueFile fromText;
        fromText.ReadText(c.bytes);
        EXPECT_EQ(EntriesOf(fromText), c.expected) << c.bytes;
    }
}

TEST(KeyValueFile, ReadsVeryLongLines)
{
    const TempFolder folder;
    const std::string longValue(100000, 'v');
    const std::string path = folder.Path("long.ini");
    // The first line has no equals sign and must be skipped as one line. A reader with a fixed
    // line buffer would cut it or the long value in pieces.
    WriteBytes(path, std::string(100000, 'x') + "\nKEY=" + longValue + "\nNEXT=1\n");
    CKeyValueFile store;
    ASSERT_TRUE(store.Read(path));
    ASSERT_EQ(store.Count(), 2u);
    ASSERT_NE(store.GetValue("KEY"), nullptr);
    EXPECT_EQ(*store.GetValue("KEY"), longValue);
    EXPECT_EQ(*store.GetValue("NEXT"), "1");
}

TEST(KeyValueFile, UnreadablePathsAppendNothing)
{
    const TempFolder folder;
    std::filesystem::create_directory(folder.Path("dir"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    mkfifo(folder.Path("fifo").c_str(), 0600);  // must not block
    WriteBytes(folder.Path("real"), "A=1\n");
    // The path with the zero byte would open the existing file "real" if it were passed on as a C
    // string, so it has to be refused before that.
    const std::string paths[] = {folder.Path("missing"), folder.Path("dir"), folder.Path("fifo"),
                                 folder.Path("real") + std::string(1, '\0') + "x", ""};
    for (const std::string& path : paths) {
        CKeyValueFile store;
        store.SetValue("KEPT", "1");
        EXPECT_FALSE(store.Read(path)) << path;
        EXPECT_EQ(store.Count(), 1u);
    }
}

TEST(KeyValueFile, FirstOccurrenceWinsAndSetValueChangesEveryOccurrence)
{
    CKeyValueFile store;
    store.ReadText("A=1\nB=x\nA=2\nA=3\n");
    ASSERT_NE(store.GetValue("A"), nullptr);
    EXPECT_EQ(*store.GetValue("A"), "1");
    // Keys match exactly, with regard to case and trailing blanks.
    EXPECT_EQ(store.GetValue("a"), nullptr);
    EXPECT_EQ(store.GetValue("A "), nullptr);

    store.SetValue("A", "9");
    store.SetValue("C", "new");
    EXPECT_EQ(EntriesOf(store), (Entries{{"A", "9"}, {"B", "x"}, {"A", "9"}, {"A", "9"}, {"C", "new"}}));

    // Enough keys to regrow the index several times, every key twice.
    CKeyValueFile many;
    std::string text;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // Key Ki gets value i in the first round and i + 1 in the second, so a lookup that
            // found the later entry would be off by one.
            text.append(1, 'K').append(std::to_string(i)).append(1, '=').append(std::to_string(i + round)).append(1, '\n');
        }
    }
    many.ReadText(text);
    for (int i = 0; i < 3000; i += 7) {
        const std::string key = std::string(1, 'K').append(std::to_string(i));
        ASSERT_NE(many.GetValue(key), nullptr);
        EXPECT_EQ(*many.GetValue(key), std::to_string(i));
    }
    many.SetValue("K5", "x");
    // K5 stands at index 5 and at 3000 + 5; both must change while the neighbour at 6 keeps its
    // value.
    EXPECT_EQ(many.Values()[5], "x");
    EXPECT_EQ(many.Values()[3005], "x");
    EXPECT_EQ(many.Values()[6], "6");

    store.Empty();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.GetValue("A"), nullptr);
    // The index must be emptied with the lists, or this would look for an entry that is gone
    // instead of adding one.
    store.SetValue("A", "again");
    EXPECT_EQ(EntriesOf(store), (Entries{{"A", "again"}}));
}

TEST(KeyValueFile, WritesOneLinePerEntryOrRefusesWhatCannotBeALine)
{
    const TempFolder folder;
    const std::string path = folder.Path("out.ini");
    CKeyValueFile store;
    store.SetValue("A", "1");
    store.SetValue("", "x=y");
    store.SetValue("B ", "");
    ASSERT_TRUE(store.Write(path));
    // The entry with the empty key becomes "=x=y", which still reads back correctly, as only the
    // first equals sign splits.
    EXPECT_EQ(ReadBytes(path), "A=1\n=x=y\nB =\n");

    const auto before = Snapshot(folder.Path());
    // Each of these would read back as something else or not be a single line: key "K=" with value
    // "v" would give "K==v", read as key "K" and value "=v".
    const std::pair<std::string, std::string> refused[] = {
        {"K", "line\nbreak"}, {"K", "carriage\rreturn"}, {"K", std::string("n\0l", 3)},
        {"K=", "v"},          {"K\n", "v"},
    };
    for (const auto& [key, value] : refused) {
        CKeyValueFile bad = store;
        bad.SetValue(key, value);
        EXPECT_FALSE(bad.Write(path)) << key << value;
        // The good file from above must survive, and the refused write may leave nothing else in
        // the folder.
        EXPECT_EQ(Snapshot(folder.Path()), before);
    }
}
