/*
 * Checks that a file is replaced as a whole or not at all, and that no temporary file stays
 * behind. The tests look at content, permission bits and folder listings through small helpers
 * built on the standard library and POSIX calls, not on the project's own readers. They cover new
 * and existing files, failures part way and before the start, writing through a symbolic link, and
 * recognising the names of temporary files.
 */
#include "files/write_file_atomic.hpp"

#include "testing/file_size_limit.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace tarvex_platform::files {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
namespace fs = std::filesystem;

void put(const fs::path& file, std::string_view content) {
    std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string here, so tests compare with text that is
// not empty.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mask keeps only the permission bits and drops the file type that st_mode also holds. stat
// follows links, so a link would give its target's mode.
mode_t mode_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// The iteration includes names that start with a dot, which is how a leftover temporary file would
// show up.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The umask is process-wide; each test that sets it puts the old one back.
class ScopedUmask {
public:
    // umask sets the new mask and returns the previous one, so a single call both applies and
    // saves.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

using tarvex_testing::ScopedFileSizeLimit;

TEST(WriteFileAtomic, CreatesAndReplacesLeavingNoTemporaryFiles) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "settings.json";
    ASSERT_THAT(write_file_atomic(file, "{\n  \"first\": true\n}"), IsOk());
    EXPECT_EQ(contents(file), "{\n  \"first\": true\n}");
    ASSERT_THAT(write_file_atomic(file, "{}"), IsOk());
    EXPECT_EQ(contents(file), "{}");
    const std::vector<std::uint8_t> bytes{0, 1, 0xff};
    ASSERT_THAT(write_file_atomic(file, bytes), IsOk());
    // The length is given because the literal starts with a NUL, which would otherwise end the
    // string at once.
    EXPECT_EQ(contents(file), std::string("\0\1\xff", 3));
    EXPECT_EQ(names_in(home.path()), std::set<std::string>{"settings.json"});
}

TEST(WriteFileAtomic, NewFilesGetTheAskedModeWhateverTheUmask) {
    struct Case {
        std::string_view name;
        mode_t umask;
        std::optional<fs::perms> mode;
        mode_t expected;
    };
    // Without an asked mode the umask applies as for any new file: 0666 without the bits of 022 is
    // 0644, and without those of 077 it is 0600. An asked mode is exact: 0640 stays 0640 under
    // 077, where the umask would have cut it to 0600.
    const Case kCases[] = {
        {"default follows umask 022", 022, std::nullopt, 0644},
        {"default follows umask 077", 077, std::nullopt, 0600},
        {"secret under umask 022", 022, kOwnerOnlyMode, 0600},
        {"secret under umask 0", 0, kOwnerOnlyMode, 0600},
        {"asked mode wider than umask", 077, fs::perms(0640), 0640},
    };
    const tarvex_testing::TempDir home;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, so each case starts from the process's original mask.
        const ScopedUmask umask(c.umask);
        const fs::path file = home.path() / c.name;
        ASSERT_THAT(write_file_atomic(file, "secret", {.mode = c.mode}), IsOk());
        EXPECT_EQ(mode_of(file), c.expected);
    }
}

TEST(WriteFileAtomic, ReplacedFileKeepsItsModeUnlessAnotherIsAsked) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "profile.json";
    put(file, "old");
    // Set outright, because the mode that put leaves depends on the umask of whoever runs the
    // test.
    fs::permissions(file, fs::perms(0640));
    ASSERT_THAT(write_file_atomic(file, "new"), IsOk());
    // Replacing must carry over the old file's mode, not fall back to the default for new files;
    // only an asked mode overrides it.
    EXPECT_EQ(mode_of(file), 0640U);
    ASSERT_THAT(write_file_atomic(file, "newer", {.mode = kOwnerOnlyMode}), IsOk());
    EXPECT_EQ(mode_of(file), 0600U);
}

TEST(WriteFileAtomic, FailedWriteLeavesOldContentAndNoTemporaryFile) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "map.json";
    put(file, "old");
    {
        // The limit makes the write itself fail after the target already exists. The inner block
        // lifts it again before the checks on what was left.
        const ScopedFileSizeLimit limit(8);
        EXPECT_THAT(write_file_atomic(file, "new content longer than the limit"),
                    HasError("write " + file.string() + ": File too large"));
    }
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(names_in(home.path()), std::set<std::string>{"map.json"});
}

TEST(WriteFileAtomic, FolderInTheWayIsLeftAloneAndReported) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "aliases.json";
    fs::create_directory(file);
    // With something inside, the folder also shows whether it was emptied or replaced, not just
    // whether the call failed.
    put(file / "inside", "kept");
    EXPECT_THAT(write_file_atomic(file, "[]"),
                HasError("write " + file.string() + ": Is a directory"));
    EXPECT_EQ(contents(file / "inside"), "kept");
    EXPECT_EQ(names_in(home.path()), std::set<std::string>{"aliases.json"});
}

TEST(WriteFileAtomic, MissingFolderIsReported) {
    const tarvex_testing::TempDir home;
    // The missing parent is not created by the write; it is reported under the path of the file
    // that was asked for.
    const fs::path file = home.path() / "no-such-folder" / "a.json";
    EXPECT_THAT(write_file_atomic(file, "{}"),
                HasError("write " + file.string() + ": No such file or directory"));
}

TEST(WriteFileAtomic, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    const tarvex_testing::TempDir home;
    fs::create_directory(home.path() / "dotfiles");
    const fs::path real = home.path() / "dotfiles" / "settings.json";
    const fs::path link = home.path() / "settings.json";
    put(real, "old");
    fs::create_symlink(real, link);
    // Replacing the link itself would leave "real" with the old text and turn the link into a
    // plain file. The target must change and the link must stay a link.
    ASSERT_THAT(write_file_atomic(link, "new"), IsOk());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(names_in(home.path() / "dotfiles"), std::set<std::string>{"settings.json"});
}

TEST(WriteFileAtomic, TemporaryNamesGiveTheFileTheyWereMadeFor) {
    struct Case {
        std::string_view name;
        std::optional<std::string_view> target;
    };
    // A temporary name is a dot, the target's name, ".tmp-" and 16 lowercase hex digits. Only the
    // first dot is removed, so "..hidden" gives ".hidden". The refused rows each break one part:
    // no leading dot, 15 digits, capitals, a "g", no ".tmp", an empty target, and no suffix at
    // all.
    const Case cases[] = {
        {".area-1-none.json.tmp-0123456789abcdef", "area-1-none.json"},
        {"..hidden.tmp-0123456789abcdef", ".hidden"},
        {"area.json.tmp-0123456789abcdef", std::nullopt},
        {".area.json.tmp-0123456789abcde", std::nullopt},
        {".area.json.tmp-0123456789ABCDEF", std::nullopt},
        {".area.json.tmp-0123456789abcdeg", std::nullopt},
        {".area.json-0123456789abcdef", std::nullopt},
        {"..tmp-0123456789abcdef", std::nullopt},
        {".area.json", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atomic_write_target(c.name), c.target) << c.name;
    }
}

} // namespace
} // namespace tarvex_platform::files
