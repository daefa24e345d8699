/*
 * Checks the rules for script package names, hashes, cache paths and version lists by running
 * tables of inputs through free functions. The name validators answer with an optional refusal
 * text, while the hash, path and list functions return a result that holds either a value or an
 * error. The tests share no state, and each table row stands alone. Expected errors can be
 * fragments of the full message, so a row may pin just the part that tells one rule from another.
 */
#include "script_packages/package_names.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// The count is of pieces, not bytes: 64 copies of the two-byte "\xC3\xA9" give 128 bytes but 64
// characters, which is how the length rows tell the two measures apart.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// An empty refusal means that the name is accepted; otherwise the text must match in full.
struct NameCase {
    std::string name;
    std::optional<std::string> refusal;
};

TEST(ValidateFileName, AcceptsOrRefusesWithTheFirstFailingRule) {
    // Row order mirrors rule order. 64 letters plus "/" make 65 characters and break two rules,
    // and the length rule answers first; "a:b?c" names the ':' because it comes before the '?'.
    // Reserved names are matched without regard to case on the part before the first dot, so
    // "aux.tar.gz" is refused but "console" and "com10" pass. Refusals quote the trimmed name, as
    // " nul " shows. Literals such as "a\xC2\x85" "b" are split because a hex escape would
    // otherwise swallow the following b as another digit.
    const NameCase kCases[] = {
        {"", "Name cannot be empty"},
        {"   ", "Name cannot be empty"},
        {"  notes  ", std::nullopt},
        {repeated("\xC3\xA9", 64), std::nullopt},
        {repeated("\xC3\xA9", 65), "Name cannot be longer than 64 characters"},
        {repeated("a", 64) + "/", "Name cannot be longer than 64 characters"},
        {"a<b", "Name cannot contain '<'"},
        {"a:b?c", "Name cannot contain ':'"},
        {"a|b", "Name cannot contain '|'"},
        {"a\"b", "Name cannot contain '\"'"},
        {"a\\b", "Name cannot contain '\\'"},
        {"a\tb", "Name cannot contain control characters"},
        {"a\nb", "Name cannot contain control characters"},
        {"a\rb", "Name cannot contain control characters"},
        {"a\xC2\x85"
         "b",
         "Name cannot contain control characters"},
        {"a\xC2\xA0"
         "b",
         "Name cannot contain tabs or line breaks"},
        {"a\xE2\x80\xA8"
         "b",
         "Name cannot contain tabs or line breaks"},
        {"a b", std::nullopt},
        {".hidden", "Name cannot start or end with a '.'"},
        {"name.", "Name cannot start or end with a '.'"},
        {"a.b.c", std::nullopt},
        {"con", "'con' is a reserved name"},
        {"Con", "'Con' is a reserved name"},
        {"CON.txt", "'CON.txt' is a reserved name"},
        {"aux.tar.gz", "'aux.tar.gz' is a reserved name"},
        {" nul ", "'nul' is a reserved name"},
        {"lpt9", "'lpt9' is a reserved name"},
        {"console", std::nullopt},
        {"com10", std::nullopt},
        {"COM0", std::nullopt},
        {"my con", std::nullopt},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate_file_name(c.name), c.refusal);
    }
}

TEST(ValidatePackageName, AllowsUnicodeLettersDigitsHyphenAndUnderscore) {
    // Outer spaces are trimmed before the check, so "  spaced  " passes while the inner space of
    // "my pkg" is refused. The accepted "x\xC2\xB2" ends in a superscript two, so digits here
    // reach beyond 0 to 9. Dots are refused outright, which also rules out "..".
    const NameCase kCases[] = {
        {"my-pkg_2", std::nullopt},
        {"caf\xC3\xA9", std::nullopt},
        {"\xE5\x9C\xB0\xE5\x9B\xB3", std::nullopt},
        {"x\xC2\xB2", std::nullopt},
        {"-", std::nullopt},
        {"  spaced  ", std::nullopt},
        {"", "Package name cannot be empty"},
        {" \t ", "Package name cannot be empty"},
        {repeated("a", 65), "Package name cannot be longer than 64 characters"},
        {"my pkg", "Package names may only contain letters, digits, '-' and '_'"},
        {"pkg.js", "Package names may only contain letters, digits, '-' and '_'"},
        {"..", "Package names may only contain letters, digits, '-' and '_'"},
        {"a/b", "Package names may only contain letters, digits, '-' and '_'"},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate_package_name(c.name), c.refusal);
    }
}

TEST(EqTrimmedLowercase, ComparesTrimmedFullLowerCase) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    // Lower-casing goes letter by letter without full case folding: the sharp s stays one letter
    // and does not equal the "ss" that "STRASSE" turns into. Accented letters do change case, and
    // spaces inside the text still count.
    constexpr Case kCases[] = {
        {" Foo", "foo ", true},
        {"STRASSE", "strasse", true},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},
        {"foo", "fo o", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(eq_trimmed_lowercase(c.a, c.b), c.same);
    }
}

TEST(CheckContentHash, NeedsSixtyFourLowerCaseHexDigits) {
    EXPECT_THAT(check_content_hash(repeated("0a", 32)), IsOk());
    // "../" plus 61 letters is exactly 64 characters, so the length alone would let it through and
    // the digit check has to refuse it.
    for (const std::string& bad : {repeated("0A", 32), repeated("a", 63), repeated("a", 65),
                                   "../" + repeated("a", 61), std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_THAT(check_content_hash(bad), HasError("expected 64 lower-case hex digits"));
    }
}

TEST(PackageVersionPath, JoinsCheckedPartsAndRefusesEscapes) {
    const std::filesystem::path base = "/cache/meta";
    // Pre-release and build parts belong to the version and must reach the folder name unchanged.
    auto path = package_version_path(base, "ada", "maps", "1.2.3-beta.1+b7");
    ASSERT_THAT(path, IsOk());
    EXPECT_EQ(*path, base / "ada" / "maps" / "1.2.3-beta.1+b7");

    struct Case {
        std::string_view owner;
        std::string_view name;
        std::string_view version;
        std::string_view reason;
    };
    // Each part is checked before joining because the path operators would not protect the base:
    // joining an absolute "/abs" replaces everything to its left, and ".." climbs out once the
    // path is resolved. A bad version has its own message, apart from the one for owner and name.
    constexpr Case kCases[] = {
        {"..", "maps", "1.0.0", "Invalid package path for \"../maps@1.0.0\""},
        {"ada", "../../etc", "1.0.0", "Invalid package path"},
        {"ada", "a/b", "1.0.0", "Invalid package path"},
        {"/abs", "maps", "1.0.0", "Invalid package path"},
        {"ada", "maps", "../../../x", "invalid package version \"../../../x\""},
        {"ada", "maps", "v1.0.0", "invalid package version"},
        {"ada", "maps", "", "invalid package version"},
        {"", "maps", "1.0.0", "Invalid package path"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.owner) + "/" + std::string(c.name) + "@" +
                     std::string(c.version));
        EXPECT_THAT(package_version_path(base, c.owner, c.name, c.version),
                    HasError(std::string(c.reason)));
    }
}

TEST(ReadVersionListItem, ReadsEntriesInOrderAndFailsTheWholeList) {
    // The first entry leaves out both flags, which then read as false, and carries an unknown
    // member that is skipped. Its time has a +02:00 offset, so 12:30 local becomes 10:30 UTC in
    // the expected value.
    auto value = json::parse(R"([
        {"version": "1.0.0", "published_at": "2024-05-01T12:30:00+02:00", "extra": [1]},
        {"version": "1.1.0", "yanked": true, "deleted": false, "published_at": "2024-06-01T00:00:00Z"}
    ])");
    ASSERT_TRUE(value.has_value());
    auto items = read_version_list_item(*value);
    ASSERT_THAT(items, IsOk());
    using std::chrono::sys_days;
    using namespace std::chrono_literals;
    const std::vector<VersionListItem> expected = {
        {"1.0.0", false, false, sys_days{2024y / 5 / 1} + 10h + 30min},
        {"1.1.0", true, false, sys_days{2024y / 6 / 1}},
    };
    EXPECT_EQ(*items, expected);

    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // One bad entry gives an error for the whole list, never a shorter list.
    constexpr Case kCases[] = {
        {R"([{"version": "1.0.0"}])", "missing field `published_at`"},
        {R"([{"published_at": "2024-06-01T00:00:00Z"}])", "missing field `version`"},
        {R"({"version": "1.0.0"})", "expected a sequence"},
        {R"([{"version": "1.0.0", "published_at": "yesterday"}])", ""},
        {R"([{"version": 1, "published_at": "2024-06-01T00:00:00Z"}])", "expected a string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto bad = json::parse(c.text);
        // The text must be valid JSON here, so that the error checked next can come only from
        // reading the items.
        ASSERT_TRUE(bad.has_value());
        EXPECT_THAT(read_version_list_item(*bad), HasError(std::string(c.message)));
    }
}

} // namespace
} // namespace tarvex_records::script_packages
