/*
 * Exercises folder creation, listing and recursive removal against a real file system. Each test
 * builds its own tree in a temporary folder with the standard library, calls one function, then
 * checks the returned result and what is left on disk. Failures are matched by text, which carries
 * the action, the path and the system's reason.
 */
#include "files/folders.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_platform::files {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(Folders, CreateDirsMakesParentsAndAcceptsAnExistingFolder) {
    const tarvex_testing::TempDir home;
    const fs::path deep = home.path() / "a" / "b" / "c";
    ASSERT_THAT(create_dirs(deep), IsOk());
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_THAT(create_dirs(deep), IsOk());

    // A plain file blocks the path in two ways: as the last component, where the folder itself
    // cannot be made, and as a parent of "below".
    std::ofstream(home.path() / "file") << "x";
    EXPECT_THAT(create_dirs(home.path() / "file"),
                HasError("create " + (home.path() / "file").string()));
    EXPECT_THAT(create_dirs(home.path() / "file" / "below"), HasError("Not a directory"));
}

TEST(Folders, ListsEntriesSortedByNameWithTheirKinds) {
    const tarvex_testing::TempDir home;
    // The order is by byte value, so "B" (0x42) comes before "a" (0x61); sorting without regard to
    // case would put "a" first.
    std::ofstream(home.path() / "b.txt") << "b";
    std::ofstream(home.path() / "B") << "B";
    fs::create_directory(home.path() / "a");
    // The link points at a folder yet must be listed as Symlink: the kind describes the entry
    // itself, not its target.
    fs::create_symlink(home.path() / "a", home.path() / "c");
    const Result<std::vector<FolderEntry>> entries = list_folder(home.path());
    ASSERT_THAT(entries, IsOk());
    struct Expected {
        std::string name;
        EntryKind kind;
    };
    const Expected kExpected[] = {
        {"B", EntryKind::File},
        {"a", EntryKind::Folder},
        {"b.txt", EntryKind::File},
        {"c", EntryKind::Symlink},
    };
    // Stops the test on a mismatch, because the loop below indexes kExpected by the size of
    // entries.
    ASSERT_EQ(entries->size(), std::size(kExpected));
    for (std::size_t i = 0; i < entries->size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ((*entries)[i].path, home.path() / kExpected[i].name);
        EXPECT_EQ((*entries)[i].kind, kExpected[i].kind);
    }
    EXPECT_THAT(list_folder(home.path() / "missing"),
                HasError("read " + (home.path() / "missing").string() + ": No such file"));
}

TEST(Folders, RemoveTreeRemovesEverythingButNeverFollowsLinks) {
    const tarvex_testing::TempDir home;
    const fs::path outside = home.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "keep";
    const fs::path tree = home.path() / "tree";
    fs::create_directories(tree / "x" / "y");
    std::ofstream(tree / "x" / "y" / "file") << "f";
    // If removal went through this link it would delete "keep", which lies outside the tree; only
    // the link itself may go.
    fs::create_directory_symlink(outside, tree / "link");

    ASSERT_THAT(remove_tree(tree), IsOk());
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_THAT(remove_tree(tree), IsOk()) << "a missing tree is already removed";
}

} // namespace
} // namespace tarvex_platform::files
