/*
 * Checks that WriteFileAtomically either replaces the whole file or leaves the folder as it was.
 * Every test works in its own TempFolder and uses Snapshot to look at the folder after the call,
 * so a leftover temporary file shows as well as damaged contents. Failures are brought about by
 * impossible targets, a read-only folder and a file size limit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edgetriangle/framework/AtomicFile.h"
#include "recipe/RecipeTestSupport.h"

using edgetriangle::framework::WriteFileAtomically;
using recipetest::ReadBytes;
using recipetest::Snapshot;
using recipetest::TempFolder;
using recipetest::WriteBytes;

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions)
{
    const TempFolder folder;
    const std::string target = folder.Path("file.ini");
    ASSERT_TRUE(WriteFileAtomically(target, "first\n"));
    EXPECT_EQ(ReadBytes(target), "first\n");

    chmod(target.c_str(), 0640);
    // The explicit length of 4 keeps the zero byte; built from the bare literal, the string would
    // end after "a".
    ASSERT_TRUE(WriteFileAtomically(target, std::string("a\0b\n", 4)));
    EXPECT_EQ(ReadBytes(target), std::string("a\0b\n", 4));
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    ASSERT_TRUE(WriteFileAtomically(target, ""));
    EXPECT_EQ(ReadBytes(target), "");
    EXPECT_EQ(Snapshot(folder.Path()).size(), 1u);  // no temporary file left
}

TEST(AtomicFile, FailureLeavesEverythingAsItWas)
{
    const TempFolder folder;
    WriteBytes(folder.Path("old.ini"), "old contents\n");
    std::filesystem::create_directory(folder.Path("empty-dir"));
    std::filesystem::create_directory(folder.Path("full-dir"));
    WriteBytes(folder.Path("full-dir/inside"), "x");
    const auto before = Snapshot(folder.Path());

    // The zero byte matters most here: a C call would see the path end at old.ini, and the old
    // file would be replaced. The other targets lack a parent folder or a file name, or name a
    // directory.
    const std::string targets[] = {
        folder.Path("missing-folder/file.ini"),
        folder.Path("empty-dir"),
        folder.Path("full-dir"),
        folder.Path("old.ini/child"),
        folder.Path("trailing/"),
        folder.Path("old.ini") + std::string(1, '\0') + "x",
        "",
    };
    for (const std::string& target : targets) {
        EXPECT_FALSE(WriteFileAtomically(target, "new\n")) << target;
        EXPECT_EQ(Snapshot(folder.Path()), before) << target;
    }

    if (geteuid() != 0) {  // root writes into read-only folders anyway
        chmod(folder.Path().c_str(), 0500);
        EXPECT_FALSE(WriteFileAtomically(folder.Path("old.ini"), "new\n"));
        // Write permission comes back so that the folder's entries can be deleted afterwards.
        chmod(folder.Path().c_str(), 0700);
        EXPECT_EQ(Snapshot(folder.Path()), before);
    }
}

TEST(AtomicFile, WriteErrorPartWayKeepsTheOldFile)
{
    const TempFolder folder;
    const std::string target = folder.Path("old.ini");
    WriteBytes(target, "old contents\n");

    // A file size limit makes write() fail part way (EFBIG once SIGXFSZ is
    // ignored): the half-written new file must not replace the old one.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering only the soft limit lets the process raise it again without privileges. 64 bytes
    // lie above the 13 of the old file and far below the 10000 to be written.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomically(target, std::string(10000, 'n'));
    // The limit holds for the whole process, so it is lifted before the checks below can print
    // anything to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(target), "old contents\n");
    EXPECT_EQ(Snapshot(folder.Path()).size(), 1u);
}
