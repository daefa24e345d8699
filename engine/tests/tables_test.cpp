/*
 * Compares the output of the engine's text, key and path builders with literal expected values, so
 * a change in format shows up as a failed test. The exception and grant tests loop over local
 * tables and use SCOPED_TRACE to name the failing row, while the key and import tests call their
 * functions directly. No state passes between tests, so their order does not matter.
 */
#include "exception_text.hpp"
#include "isolate_storage.hpp"
#include "module_set.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_engine {
namespace {

using tarvex_jsrt::event_loop::HostError;
using tarvex_jsrt::event_loop::ScriptException;
using tarvex_jsrt::event_loop::StackFrame;

// The function name stays empty, so no expected text here covers a frame with a named function.
StackFrame frame(std::string file, std::optional<int> line, std::optional<int> column) {
    return {.function_name = "", .file = std::move(file), .line = line, .column = column};
}

TEST(FormatJsException, NamesTheSourceTheMessageAndTheUsersFrames) {
    struct Case {
        std::string name;
        ScriptException exception;
        std::string text;
    };
    std::vector<StackFrame> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.push_back(frame("file:///m/deep.js", i, 0));
    // The word "uncaught" in a header follows the third field: "Uncaught Error: boom" yields it,
    // "Error: inside" does not. Extension frames are dropped when a user frame exists, and shown
    // without their column when they are all there is.
    const Case cases[] = {
        {"thrown in a user module",
         {"Error",
          "boom",
          "Uncaught Error: boom",
          {frame("ext:tarvex_ops/tarvex.ts", 4, 2), frame("file:///srv/modules/index.ts", 3, 9)}},
         "index.ts \u2014 uncaught Error:\n  boom\n  at index.ts:3:9"},
        {"unhandled rejection without name or message",
         {std::nullopt, std::nullopt, "Uncaught (in promise) TypeError: x is not a function", {}},
         "A script \u2014 uncaught Error:\n  TypeError: x is not a function"},
        {"the repeated name prefix goes",
         {std::nullopt, std::nullopt, "Uncaught Uncaught Error: again", {}},
         "A script \u2014 uncaught Error:\n  again"},
        {"package module",
         {"RangeError",
          "far",
          "Uncaught RangeError: far",
          {frame("tarvex-pkg:///alice/kit/1.2.0/lib/a.ts", 7, 0)}},
         "kit@1.2.0 \u2014 uncaught RangeError:\n  far\n  at a.ts:7"},
        {"only extension frames",
         {"Error", "inside", "Error: inside", {frame("ext:tarvex_ops/tarvex.ts", 12, 3)}},
         "A script \u2014 Error:\n  inside\n  at ext:tarvex_ops/tarvex.ts:12"},
        {"no line keeps the location alone; several message lines stay as they are",
         {"Error", "one\ntwo", "Uncaught Error: one", {frame("C:\\mods\\b.js", std::nullopt, 4)}},
         "b.js \u2014 uncaught Error:\n  one\ntwo\n  at b.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_js_exception(c.exception), c.text);
    }
    // Twenty frames exceed the limit of eight. The ten remaining lines have nine breaks between
    // them, so the count also rules out a trailing newline.
    const std::string deep = format_js_exception(ScriptException{"Error", "d", "Uncaught", twenty});
    EXPECT_EQ(std::count(deep.begin(), deep.end(), '\n'), 1 + 8); // header, message, eight frames
    EXPECT_EQ(format_js_exception(HostError{"the heap is full"}), "the heap is full");
}

TEST(IsolateStorageKey, FollowsTheWorkedExamples) {
    // Pinning the whole suffix catches a changed derivation even when keys stay distinct.
    EXPECT_EQ(isolate_storage_key("abc", "def"), "abc-def-516a5e926ce20c5f4d80f00e1a01abdf");
    EXPECT_EQ(isolate_storage_key3("abc", "def", "ghi"),
              "abc-def-ghi-039829b9687ee660b05223c59daa8634");
    EXPECT_TRUE(isolate_storage_key("a b", "c/d").starts_with("a_b-c_d-"));
    EXPECT_NE(isolate_storage_key("ab", "c"), isolate_storage_key("a", "bc"));
    const std::string long_owner(100, 'x');
    const std::string key = isolate_storage_key(long_owner, "one");
    // The readable part is cut to 80 characters, then come a dash and a 32-character suffix.
    EXPECT_EQ(key.size(), 80u + 1 + 32);
    EXPECT_NE(key, isolate_storage_key(long_owner, "two"));
    // Each two-byte UTF-8 letter becomes one underscore, not two.
    EXPECT_TRUE(isolate_storage_key("\xc3\xa9t\xc3\xa9", "n").starts_with("_t_-n-"));
}

TEST(ExpandDataGrantPath, KeepsGrantsInsideTheDataFolderOrAbsolute) {
    const std::filesystem::path data = "/srv/ice/.isolate-storage/k/data";
    struct Case {
        std::string entry;
        std::optional<std::string> result;
    };
    // Either slash separates segments and repeats collapse, but a "." segment stays. In
    // "$DATA/a/../../b" the second ".." climbs above the data folder, so the result is nullopt, as
    // it is for relative entries without the "$DATA" segment.
    const Case cases[] = {
        {"$DATA", data.string()},
        {"$DATA/", data.string()},
        {"$DATA//sub/file.txt", (data / "sub" / "file.txt").string()},
        {"$DATA\\sub\\file.txt", (data / "sub" / "file.txt").string()},
        {"$DATA/./a", (data / "." / "a").string()},
        {"$DATA/../escape", std::nullopt},
        {"$DATA/a/../../b", std::nullopt},
        {"$DATAfoo", std::nullopt},
        {"notes", std::nullopt},
        {"", std::nullopt},
        {"/etc/hosts", "/etc/hosts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(expand_data_grant_path(data, c.entry), c.result);
    }
}

TEST(ModuleSetText, ImportsUserModulesThenPackagesWithQuotesEscaped) {
    EXPECT_EQ(module_set_text({}), "");
    // Quotes, backslashes and line breaks must be escaped, or a specifier would end or break its
    // JavaScript string literal. Duplicates are kept, and no newline follows the last import.
    EXPECT_EQ(module_set_text({.module_specifiers = {"file:///m/it's.js", "file:///m/a\\b.ts"},
                               .package_specifiers = {"tarvex://a/b", "tarvex://a/b", "x\r\ny"}}),
              "import 'file:///m/it\\'s.js';\nimport 'file:///m/a\\\\b.ts';\n"
              "import 'tarvex://a/b';\nimport 'tarvex://a/b';\nimport 'x\\r\\ny';");
}

} // namespace
} // namespace tarvex_engine
