/*
 * Checks that a file can be moved out of the way under a name stamped with the UTC time, without
 * losing copies set aside earlier. Passing a fixed time makes the names exact, while the form
 * without a time is checked only by the shape of its name. A missing file must come back as an
 * error.
 */
#include "files/keep_aside.hpp"

#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tarvex_platform::files {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// 2024-03-05 07:08:09 UTC.
constexpr std::chrono::system_clock::time_point kNow{std::chrono::seconds(1709622489)};

TEST(KeepAside, RenamesWithTheUtcTimeAndNeverReplacesAnEarlierCopy) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "settings.json";
    const std::string kExpectedNames[] = {
        "settings.json.invalid-20240305T070809Z",
        "settings.json.invalid-20240305T070809Z-2",
        "settings.json.invalid-20240305T070809Z-3",
    };
    // Every round uses the same kNow, so the names collide on purpose: the first copy takes the
    // bare stamp, the next finds it in use and gets "-2", the third "-3". The file is written
    // again each time because the previous round moved it away.
    for (const std::string& expected : kExpectedNames) {
        SCOPED_TRACE(expected);
        ASSERT_THAT(write_file_atomic(file, "copy " + expected), IsOk());
        const Result<fs::path> kept = keep_aside(file, kNow);
        ASSERT_THAT(kept, IsOk());
        EXPECT_EQ(*kept, home.path() / expected);
        EXPECT_FALSE(fs::exists(file));
    }
    // Reading only after all the renames shows a later copy overwriting an earlier one, since each
    // content repeats the name it belongs to.
    for (const std::string& expected : kExpectedNames) {
        EXPECT_EQ(read_text_file(home.path() / expected).value(), "copy " + expected);
    }
}

TEST(KeepAside, ClockFormIsStampedWithTheCurrentSecond) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "a.json";
    ASSERT_THAT(write_file_atomic(file, "x"), IsOk());
    const Result<fs::path> kept = keep_aside(file);
    ASSERT_THAT(kept, IsOk());
    const std::string name = kept->filename().string();
    ASSERT_TRUE(name.starts_with("a.json.invalid-20")) << name;
    EXPECT_EQ(name.size(), std::string_view("a.json.invalid-YYYYMMDDTHHMMSSZ").size()) << name;
    // The prefix "a.json.invalid-" is 15 characters and the date 8 more, which puts the "T" at
    // index 15 + 8 = 23.
    EXPECT_EQ(name[23], 'T') << name;
    EXPECT_TRUE(name.ends_with('Z')) << name;
}

TEST(KeepAside, MissingFileIsReported) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "gone.json";
    // The error names both ends of the rename, and the target is the first candidate, without a
    // number.
    EXPECT_THAT(keep_aside(file, kNow),
                HasError("rename " + file.string() + " -> " + file.string() +
                         ".invalid-20240305T070809Z: No such file or directory"));
}

} // namespace
} // namespace tarvex_platform::files
