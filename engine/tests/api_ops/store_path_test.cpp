/*
 * Checks how path text becomes store segments: which forms parse, the exact message for each
 * refusal, how a root's prefix is joined on, and that a displayed path parses back to what it came
 * from. The first tests run tables of literal cases and try the 64-segment limit from both sides
 * with repeated_path, and the last one feeds random segments through display and parser.
 */
#include "api_ops/store_path.hpp"

#include "session/runtime/store/store_path.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvex_engine::api_ops {

namespace store = tarvex_core::session::runtime::store;
namespace {

using store::StorePath;

// Builds numbered segments joined by dots and adds the tail as it is: two segments with the tail
// "." give "s0.s1.". The numbers keep all segments different.
std::string repeated_path(int segments, std::string_view tail = "") {
    std::string path;
    for (int i = 0; i < segments; ++i)
        path += (i == 0 ? "s" : ".s") + std::to_string(i);
    return path + std::string(tail);
}

TEST(StoreKeyPath, ParsesIdentifiersAndBracketKeys) {
    struct Case {
        std::string_view text;
        StorePath segments;
    };
    const Case kCases[] = {
        {"", {}},
        {" \t\u3000 ", {}},
        {"  a.b  ", {"a", "b"}},
        {"$x._y1", {"$x", "_y1"}},
        {R"(groupies["Mr. Foo"].hp)", {"groupies", "Mr. Foo", "hp"}},
        {R"(a.["b"])", {"a", "b"}},
        {R"(["it's"]['say "hi"'])", {"it's", "say \"hi\""}},
        {"['caf\u00e9 \u65e5\u672c']", {"caf\u00e9 \u65e5\u672c"}},
        // Single-quoted keys are literal: the backslash is part of the key.
        {R"(['a\'])", {"a\\"}},
        // Double-quoted keys read JSON string escapes.
        {R"(["a\"b\\c\n\u00e9\ud83d\ude00"])", {"a\"b\\c\n\u00e9\U0001F600"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_store_key_path(c.text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, c.segments);
    }
    auto deepest = parse_store_key_path(repeated_path(64));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->size(), 64u);
}

TEST(StoreKeyPath, RefusalsNameWhatWasExpectedAndQuoteThePath) {
    struct Case {
        // Owning strings, because the depth cases build their messages at run time; a view would
        // outlive the temporary it points to.
        std::string text;
        std::string message;
    };
    const std::string k65 = repeated_path(65);
    // Has 64 good segments and a trailing dot. It is refused for its depth and not for the dot, so
    // the limit is checked before the parser looks at what follows the dot.
    const std::string k64dot = repeated_path(64, ".");
    const Case kCases[] = {
        {"a.", R"(trailing '.' in "a.")"},
        {"a..b", R"(expected an identifier segment at byte 2 in "a..b")"},
        {"1st", R"(expected an identifier segment at byte 0 in "1st")"},
        {".a", R"(expected an identifier segment at byte 0 in ".a")"},
        {"a-b", R"(expected '.' or '[' after a segment, found '-' in "a-b")"},
        {"a'", R"(expected '.' or '[' after a segment, found '\'' in "a'")"},
        // The first byte of a non-ASCII character, shown as the Latin-1 character it codes.
        {"a\u00e9", "expected '.' or '[' after a segment, found '\u00c3' in \"a\u00e9\""},
        {"a[b]", R"(brackets take a quoted key (e.g. ["key"]) in "a[b]")"},
        {"a[", R"(brackets take a quoted key (e.g. ["key"]) in "a[")"},
        {R"(a["b)", R"(unterminated quoted key in "a[\"b")"},
        {R"(a["b\"])", R"(unterminated quoted key in "a[\"b\\\"]")"},
        {R"(a["b"x)", R"(expected ']' after the quoted key in "a[\"b\"x")"},
        {R"(a[""])", R"(empty key in "a[\"\"]")"},
        {R"(a["")", R"(expected ']' after the quoted key in "a[\"\"")"},
        {R"(a['b']c)", R"(expected '.' or '[' after a segment, found 'c' in "a['b']c")"},
        {R"(["\q"])", R"(invalid escape in quoted key in "[\"\\q\"]")"},
        {R"(["\ud800"])", R"(invalid escape in quoted key in "[\"\\ud800\"]")"},
        {"a.\tb\x01", "expected an identifier segment at byte 2 in \"a.\\tb\\u{1}\""},
        {"a.\u0301", "expected an identifier segment at byte 2 in \"a.\\u{301}\""},
        {k65, "path exceeds the 64-segment depth limit in \"" + k65 + "\""},
        {k64dot, "path exceeds the 64-segment depth limit in \"" + k64dot + "\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_store_key_path(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), "tarvex: invalid store path: " + c.message);
    }
}

TEST(StoreKeyPath, JoinKeepsThePrefixAndCountsBothAgainstTheDepthLimit) {
    const StorePath prefix = {"vitals", "odd key"};
    auto joined = join_root_path(prefix, R"(hp["max"])");
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, (StorePath{"vitals", "odd key", "hp", "max"}));
    EXPECT_EQ(*join_root_path({}, "a"), StorePath{"a"});
    // A syntax error quotes only the text the script passed, without the root's prefix.
    EXPECT_EQ(join_root_path(prefix, "a.").error(),
              "tarvex: invalid store path: trailing '.' in \"a.\"");

    // The prefix has two segments, so 62 more reach exactly 64 and pass, while 63 make 65 and
    // fail. That message shows the whole joined path, with the key that holds a space in brackets.
    EXPECT_TRUE(join_root_path(prefix, repeated_path(62)));
    auto over = join_root_path(prefix, repeated_path(63));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "tarvex: invalid store path: path exceeds the 64-segment depth limit "
                            "in vitals[\"odd key\"]." +
                                repeated_path(63));
}

// Whatever segments a script writes, the displayed path reads back as the same segments.
TEST(StoreKeyPath, DisplayedPathsReadBackAsTheirSegments) {
    // Plain identifier parts mixed with characters that force a segment into quotes or need an
    // escape there: separators, both quote marks, the backslash, control bytes and a lone
    // combining accent.
    const std::vector<std::string> pieces = {
        "a", "Z9", "_",  "$",  "9",    ".",    " ",      "\"",     "\\",        "'",
        "[", "]",  "\n", "\t", "\x01", "\x7f", "\u00e9", "\u0301", "\U0001F600"};
    // The fixed seed makes mt19937 give the same sequence on every run, so a failing path can be
    // reproduced.
    std::mt19937 random(19);
    for (int round = 0; round < 2000; ++round) {
        // Zero to five segments, so the empty path is covered too.
        StorePath path(random() % 6);
        for (std::string& segment : path) {
            // At least one piece for each segment, since the parser refuses an empty key and such
            // a path could not be read back.
            const std::size_t length = 1 + random() % 4;
            for (std::size_t i = 0; i < length; ++i)
                segment += pieces[random() % pieces.size()];
        }
        const std::string shown = store::store_path_display(path);
        auto parsed = parse_store_key_path(shown);
        ASSERT_TRUE(parsed) << shown << ": " << parsed.error();
        ASSERT_EQ(*parsed, path) << shown;
    }
}

} // namespace
} // namespace tarvex_engine::api_ops
