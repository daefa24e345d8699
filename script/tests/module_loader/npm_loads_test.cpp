/*
 * Checks how npm specifiers are split into name, version requirement and sub-path, and how a file
 * of an npm package is turned into a loadable module. The first test works on text alone through
 * `parsed`; the second writes real files into a temporary directory. Error messages are compared
 * in full, since they are what a script's author gets to see.
 */
#include "module_loader/npm_loads.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tarvex_script::module_loader {
namespace {

// Writes a reference as "name requirement /subpath". The last part is left out when there is no
// sub-path, so an absent one cannot be mistaken for an empty one.
std::string parsed(std::string_view text) {
    auto reference = parse_npm_specifier(text);
    if (!reference) return "error: " + reference.error();
    std::string out = reference->requirement.name + " " + reference->requirement.requirement;
    if (reference->subpath) out += " /" + *reference->subpath;
    return out;
}

TEST(NpmSpecifier, ReadsNamesRequirementsAndSubPaths) {
    struct Case {
        std::string_view text;
        std::string expected;
    };
    // A missing or empty requirement reads as `*`, and trailing slashes give no sub-path. The `@`
    // that opens a scope does not start a version. Sub-paths are percent-decoded before their
    // segments are checked, so `%2E` and `.%2e` are refused just like "." and "..". A version
    // placed after the sub-path is refused too, with the reordered specifier as a hint.
    const Case cases[] = {
        {"npm:kit", "kit *"},
        {"npm:/kit", "kit *"},
        {"npm:kit@^1.2", "kit ^1.2"},
        {"npm:kit@", "kit *"},
        {"npm:kit/", "kit *"},
        {"npm:kit//", "kit *"},
        {"npm:kit@next/lib/a.js", "kit next /lib/a.js"},
        {"npm:@scope/kit@~2.0.1/lib/deep/x", "@scope/kit ~2.0.1 /lib/deep/x"},
        {"npm:@scope/kit", "@scope/kit *"},
        {"npm:kit/a%20b.js", "kit * /a b.js"},
        {"jsr:kit", "error: Not npm: specifier"},
        {"npm:", "error: Invalid package specifier 'npm:'"},
        {"npm:@scope", "error: Invalid package specifier 'npm:@scope'"},
        {"npm:@scope/", "error: Invalid package specifier 'npm:@scope/'"},
        {"npm:kit@not a range", "error: Invalid package specifier 'npm:kit@not a range'"},
        {"npm:../kit", "error: Invalid package specifier 'npm:../kit'"},
        {"npm:kit/lib@1.2.0", "error: Invalid package specifier 'npm:kit/lib@1.2.0'. Did you mean "
                              "to write 'npm:kit@1.2.0/lib'? If not, add a version requirement to "
                              "the specifier."},
        {"npm:kit/../../x", "error: Invalid package specifier 'npm:kit/../../x': a sub-path may "
                            "not hold \".\" or \"..\" segments"},
        {"npm:kit/a/%2E/b", "error: Invalid package specifier 'npm:kit/a/%2E/b': a sub-path may "
                            "not hold \".\" or \"..\" segments"},
        {"npm:kit@1/lib/.%2e", "error: Invalid package specifier 'npm:kit@1/lib/.%2e': a sub-path "
                               "may not hold \".\" or \"..\" segments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.expected);
    }
}

TEST(NpmFile, LoadsJsonAsJsonRefusesTypeScriptAndMendsBadUtf8) {
    tarvex_testing::TempDir home;
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned.
    const auto write = [&home](const std::string& name, std::string_view text) {
        std::ofstream(home.path() / name) << text;
        return home.path() / name;
    };
    auto json = load_npm_file(write("a.json", "{\"x\":1}"), "file:///a.json", "file:///m.js");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->type, tarvex_jsrt::modules::ModuleType::Json);
    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, three bytes long, and the
    // load goes on.
    auto bad = load_npm_file(write("b.mjs", "export const s = '\xff';"), "file:///b.mjs", "");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->code, "export const s = '\xEF\xBF\xBD';");
    auto ts = load_npm_file(write("c.ts", "export const x: number = 1;"), "file:///c.ts", "");
    ASSERT_FALSE(ts);
    EXPECT_EQ(
        ts.error().message,
        "failed loading npm module file:///c.ts: [ERR_UNSUPPORTED_NODE_MODULES_TYPE_STRIPPING]"
        ": Stripping types is currently unsupported for files under node_modules, for "
        "\"file:///c.ts\"");
    // Created first because opening an output stream does not make missing directories. The
    // `index.js` written next is the file the message suggests.
    std::filesystem::create_directories(home.path() / "dir");
    write("dir/index.js", "");
    auto folder = load_npm_file(home.path() / "dir", "file:///dir", "file:///m.js");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message,
              "failed loading npm module file:///dir: Directory import " +
                  (home.path() / "dir").string() +
                  " is not supported resolving import from file:///m.js\nDid you mean to import "
                  "index.js within the directory?");
}

} // namespace
} // namespace tarvex_script::module_loader
