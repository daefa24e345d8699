/*
 * Pins down which names may be appended to a base folder and the exact reason given for each
 * refusal. A single name is judged by check_path_name and by safe_join, which must agree; the
 * relative form splits its input at "/" and applies the same rules to each segment. The tables
 * hold the refused names next to near misses that must pass, and the tests need no files on disk.
 */
#include "files/safe_join.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_platform::files {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// An absolute base that the tests never create: joining works on the text of the path alone.
const fs::path kBase = "/home/user/.local/share/tarvex/servers";

TEST(SafeJoin, RefusesNamesThatAreNotOnePlainComponent) {
    struct Case {
        std::string_view name;
        std::string_view error;
    };
    // The order of the checks shows in the messages: "." and ".." get reasons of their own, while
    // "..." falls to the rule on trailing dots. Device names match in either case and by the part
    // before the first dot, with spaces before that dot ignored, so "Aux.tar.gz" and "nul .json"
    // are both refused. The bytes \xc2\x85 are valid UTF-8 for a control character, unlike the
    // lone \xe9. Unprintable bytes appear escaped in the error.
    const Case kCases[] = {
        {""sv, "refused path name '': it is empty"},
        {"."sv, "refused path name '.': it names the current folder"},
        {".."sv, "refused path name '..': it names the parent folder"},
        {"../etc"sv, "refused path name '../etc': it holds a path separator"},
        {"a/b"sv, "refused path name 'a/b': it holds a path separator"},
        {"/etc/passwd"sv, "it holds a path separator"},
        {"..\\..\\windows"sv, "it holds a path separator"},
        {"a\0b"sv, "refused path name 'a\\x00b': it holds a NUL or control character"},
        {"line\nbreak"sv, "refused path name 'line\\x0abreak': it holds a NUL or control"},
        {"tab\there"sv, "it holds a NUL or control character"},
        {"del\x7f"sv, "it holds a NUL or control character"},
        {"c1\xc2\x85"sv, "refused path name 'c1\\xc2\\x85': it holds a NUL or control"},
        {"caf\xe9"sv, "refused path name 'caf\\xe9': it is not valid UTF-8"},
        {"C:"sv, "refused path name 'C:': it starts with a drive prefix"},
        {"c:evil"sv, "it starts with a drive prefix"},
        {"CON"sv, "refused path name 'CON': it is a reserved device name"},
        {"con.txt"sv, "it is a reserved device name"},
        {"Aux.tar.gz"sv, "it is a reserved device name"},
        {"nul .json"sv, "it is a reserved device name"},
        {"com1"sv, "it is a reserved device name"},
        {"LPT9.log"sv, "it is a reserved device name"},
        {"name."sv, "refused path name 'name.': it ends with a dot or a space"},
        {"name "sv, "it ends with a dot or a space"},
        {"..."sv, "it ends with a dot or a space"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name));
        // Some expected texts are only part of the message. Both functions must refuse a name with
        // the same reason.
        EXPECT_THAT(safe_join(kBase, c.name), HasError(std::string(c.error)));
        EXPECT_THAT(check_path_name(c.name), HasError(std::string(c.error)));
    }
}

TEST(SafeJoin, JoinsPlainNamesAsOneComponent) {
    // Near misses of the refusal rules: "a..b" has its dots inside, "console" and "com10" merely
    // begin like device names, "COM0" and "lpt" lack a digit from 1 to 9, and only trailing spaces
    // are refused, so " lead" passes.
    constexpr std::string_view kNames[] = {
        "settings.json", "my server", ".hidden", "a..b",        "console",      "com10",
        "COM0",          "lpt",       " lead",   "caf\xc3\xa9", "\xe5\xb1\xb1", "host_4000",
    };
    for (const std::string_view name : kNames) {
        SCOPED_TRACE(std::string(name));
        const Result<fs::path> joined = safe_join(kBase, name);
        ASSERT_THAT(joined, IsOk());
        // Parent and file name together prove that exactly one component was added to the base.
        EXPECT_EQ(joined->parent_path(), kBase);
        EXPECT_EQ(joined->filename().string(), name);
    }
    // An empty base adds no separator, so the result stays relative.
    EXPECT_EQ(safe_join("", "a.json").value(), fs::path("a.json"));
    EXPECT_EQ(safe_join("relative/base", "a.json").value(), fs::path("relative/base/a.json"));
}

TEST(SafeJoin, RelativeFormJoinsEachCheckedSegment) {
    struct Case {
        std::string_view relative;
        std::string_view joined; // empty when refused
        std::string_view error;
    };
    // An absolute path is refused as a whole before it is split; otherwise "/etc/passwd" would be
    // blamed on its empty first segment. After that the first bad segment is named: in
    // "src/../../escape", "src" passes and ".." fails. "a/" splits into "a" and an empty name, so
    // a trailing slash is refused as well.
    const Case kCases[] = {
        {"src/lib/a.ts", "src/lib/a.ts", ""},
        {"index.js", "index.js", ""},
        {".config/x.json", ".config/x.json", ""},
        {"", "", "refused path '': name '' is empty"},
        {"/etc/passwd", "", "refused path '/etc/passwd': it is absolute"},
        {"\\\\server\\share", "", "it is absolute"},
        {"src/../../escape", "", "refused path 'src/../../escape': name '..' names the parent"},
        {"./a", "", "name '.' names the current folder"},
        {"a//b", "", "name '' is empty"},
        {"a/", "", "name '' is empty"},
        {"C:/Windows", "", "name 'C:' starts with a drive prefix"},
        {"lib\\a.ts", "", "name 'lib\\a.ts' holds a path separator"},
        {"src/con.ts", "", "name 'con.ts' is a reserved device name"},
        {"src/a\x01.ts", "", "refused path 'src/a\\x01.ts': name 'a\\x01.ts' holds a NUL"},
    };
    const fs::path package = "/data/packages/demo";
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.relative));
        const Result<fs::path> joined = safe_join_relative(package, c.relative);
        // An empty error marks a row that must succeed, and its "joined" column is relative to the
        // package folder.
        if (c.error.empty()) {
            ASSERT_THAT(joined, IsOk());
            EXPECT_EQ(*joined, package / c.joined);
        } else {
            EXPECT_THAT(joined, HasError(std::string(c.error)));
        }
    }
}

} // namespace
} // namespace tarvex_platform::files
