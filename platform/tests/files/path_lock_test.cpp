/*
 * Checks locks that are keyed by path: different spellings of a path meet in the same lock, and a
 * lock is held until the object that owns it goes away. The tests probe with try_lock_path, which
 * gives nullopt while the path is held, and count the entries of the shared table to see that
 * released paths leave it.
 */
#include "files/path_lock.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tarvex_platform::files {
namespace {

namespace fs = std::filesystem;

TEST(PathLock, EverySpellingOfOnePathSharesTheLock) {
    const tarvex_testing::TempDir home;
    fs::create_directory(home.path() / "sub");
    // The "servers" folders are never created here, so a lock does not need its path to exist.
    const PathLock held = lock_path(home.path() / "servers" / "ice" / "settings.json");
    const fs::path kSpellings[] = {
        home.path() / "servers" / "ice" / "settings.json",
        home.path() / "servers" / "." / "ice" / "settings.json",
        home.path() / "sub" / ".." / "servers" / "ice" / "settings.json",
        home.path() / "servers//ice" / "settings.json",
    };
    for (const fs::path& spelling : kSpellings) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(try_lock_path(spelling), std::nullopt);
    }
    // Neither a sibling nor the parent folder is covered by the held lock. Each probe's own lock
    // is a temporary that ends with its statement.
    EXPECT_NE(try_lock_path(home.path() / "servers" / "ice" / "aliases.json"), std::nullopt);
    EXPECT_NE(try_lock_path(home.path() / "servers" / "ice"), std::nullopt);
}

TEST(PathLock, NormalisesToAnAbsoluteLexicallyNormalPath) {
    // "." is dropped, "b/.." cancels out and the trailing slash goes, leaving /a/c. A relative
    // path is taken from the current folder.
    EXPECT_EQ(normalise_lock_path("/a/./b/../c/"), fs::path("/a/c"));
    EXPECT_EQ(normalise_lock_path("x/y"), fs::current_path() / "x" / "y");
}

TEST(PathLock, ReleasingMakesTheLockFreeAndEntriesGoAway) {
    const tarvex_testing::TempDir home;
    // Counts are compared with this starting value, so entries that already exist do not matter.
    const std::size_t before = path_lock_entry_count();
    {
        const PathLock a = lock_path(home.path() / "a");
        const PathLock b = lock_path(home.path() / "b");
        EXPECT_EQ(try_lock_path(home.path() / "a"), std::nullopt);
        // The refused attempt on "a" must not add an entry, so only the two held locks count.
        EXPECT_EQ(path_lock_entry_count(), before + 2);
    }
    EXPECT_EQ(path_lock_entry_count(), before);
    EXPECT_NE(try_lock_path(home.path() / "a"), std::nullopt);
    EXPECT_EQ(path_lock_entry_count(), before);
}

TEST(PathLock, MovedLockStaysHeldUntilItsLastOwnerLetsGo) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "a";
    std::optional<PathLock> owner;
    {
        PathLock first = lock_path(file);
        // The block's end destroys the moved-from "first", which must not release the lock that
        // owner now holds.
        owner.emplace(std::move(first));
    }
    EXPECT_EQ(try_lock_path(file), std::nullopt);
    PathLock other = lock_path(home.path() / "b");
    // Move assignment has two effects: "other" gives up "b" and takes over the lock on "a".
    other = std::move(*owner);
    EXPECT_NE(try_lock_path(home.path() / "b"), std::nullopt) << "assignment released b";
    EXPECT_EQ(try_lock_path(file), std::nullopt);
    owner.reset();
    EXPECT_EQ(try_lock_path(file), std::nullopt) << "the moved-from lock owns nothing";
}

} // namespace
} // namespace tarvex_platform::files
