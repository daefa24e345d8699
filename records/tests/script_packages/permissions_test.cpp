/*
 * Covers the JSON form of package permissions in both directions. Reading accepts an object or a
 * positional array, and goes either straight from text or through a parsed tree; writing is
 * checked in compact and indented layout. Members that grant nothing are left out when writing,
 * and the writing cases are read back to show that the omission loses no information.
 */
#include "script_packages/permissions.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;

using Strings = std::vector<std::string>;

// Drives the writer directly to get one-line output, because to_text as called below produces the
// indented layout. finish() is called on the moved writer, which must not be used afterwards, and
// value() requires that writing succeeded.
std::string write_compact(const PackagePermissions& permissions) {
    json::Writer writer({.layout = json::Layout::Compact});
    package_permissions_to_json(writer, permissions);
    return std::move(writer).finish().value();
}

TEST(PackagePermissionsFromJson, ReadsObjectAndArrayForms) {
    struct Case {
        std::string_view name;
        std::string_view text;
        PackagePermissions expected;
    };
    // The array form is positional: net, read, write, env, import, with tarvex as an optional
    // sixth element, so five elements are enough. An import mode may also be an object with the
    // mode as its key and null as its value. Entries are neither trimmed nor deduplicated here;
    // that is left to the rules that compare them.
    const Case kCases[] = {
        {"empty object", "{}", {}},
        {"import alone", R"({"import": "registries"})", {.import = ImportMode::Registries}},
        {"import in its object form", R"({"import": {"any": null}})", {.import = ImportMode::Any}},
        {"empty list is the same as none", R"({"net": []})", {}},
        {"unknown keys are skipped",
         R"({"later": {"a": [[{}]]}, "env": ["HOME"], "x": null})",
         {.env = {"HOME"}}},
        {"entries are kept verbatim",
         R"({"net": ["a.example", "a.example", " b.example"]})",
         {.net = {"a.example", "a.example", " b.example"}}},
        {"array of five",
         R"([["mud.example:4000"], [], [], [], "any"])",
         {.net = {"mud.example:4000"}, .import = ImportMode::Any}},
        {"capabilities",
         R"({"write": ["$DATA/maps"], "tarvex": {"session": ["send"]}})",
         {.write = {"$DATA/maps"}, .tarvex = {.send = true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto permissions = json::from_text<PackagePermissions>(c.text);
        // The assertion must come before the dereference below, since a failed read holds no
        // permissions.
        ASSERT_TRUE(permissions.has_value()) << permissions.error().full_text();
        EXPECT_EQ(*permissions, c.expected);
    }
}

TEST(PackagePermissionsFromJson, RefusesMalformedBlocks) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // Unknown keys are tolerated, but known ones are strict: a repeated net is refused although
    // its first list was empty, null does not stand for an absent list, and import names are
    // case-sensitive. In the array form a seventh element is an error, while the sixth is taken as
    // tarvex.
    constexpr Case kCases[] = {
        {"null", "invalid type: null, expected struct PackagePermissions at line 1"},
        {"7", "invalid type: integer `7`, expected struct PackagePermissions"},
        {R"({"net": null})", "invalid type: null, expected a sequence"},
        {R"({"read": [true]})", "invalid type: boolean `true`, expected a string"},
        {R"({"net": [], "net": ["x"]})", "duplicate field `net`"},
        {R"({"import": "Any"})",
         "unknown variant `Any`, expected one of `none`, `registries`, `any`"},
        {R"({"import": null})", "expected value"},
        {R"({"import": 2})", "expected value"},
        {R"({"import": {"any": 1}})", "expected unit"},
        {R"([[], [], [], [], "none", {}, 1])", "trailing characters"},
        {R"({"net": ["a"],})", "trailing comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(json::from_text<PackagePermissions>(c.text), HasError(std::string(c.message)));
    }
}

TEST(PackagePermissionsToJson, LeavesOutWhatGrantsNothing) {
    struct Case {
        std::string_view name;
        PackagePermissions permissions;
        std::string_view text;
    };
    // The last case sets both mapper flags yet writes only "write". The round trip below still has
    // to restore both, so reading "write" must also turn on mapper_read. Member order is fixed as
    // net, read, write, env, import, tarvex.
    const Case kCases[] = {
        {"default record", {}, "{}"},
        {"import any alone", {.import = ImportMode::Any}, R"({"import":"any"})"},
        {"write alone with mode none", {.write = {"logs"}}, R"({"write":["logs"]})"},
        {"one capability", {.tarvex = {.panes = true}}, R"({"tarvex":{"panes":["create"]}})"},
        {"all members in order",
         {.net = {"h"},
          .read = {"r"},
          .write = {"w"},
          .env = {"E"},
          .import = ImportMode::Registries,
          .tarvex = {.mapper_read = true, .mapper_write = true}},
         R"({"net":["h"],"read":["r"],"write":["w"],"env":["E"],"import":"registries",)"
         R"("tarvex":{"mapper":["write"]}})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write_compact(c.permissions), c.text);
        auto back = json::from_text<PackagePermissions>(c.text);
        ASSERT_TRUE(back.has_value()) << back.error().full_text();
        EXPECT_EQ(*back, c.permissions);
    }
}

TEST(PackagePermissionsToJson, PrettyLayoutForFiles) {
    const PackagePermissions permissions{.net = {"a", "b"}, .tarvex = {.echo = true}};
    // The whole text is compared, so the two-space indent, one entry per line and the lack of a
    // final line break are all part of what is fixed.
    EXPECT_EQ(json::to_text(permissions).value(), "{\n"
                                                  "  \"net\": [\n"
                                                  "    \"a\",\n"
                                                  "    \"b\"\n"
                                                  "  ],\n"
                                                  "  \"tarvex\": {\n"
                                                  "    \"session\": [\n"
                                                  "      \"echo\"\n"
                                                  "    ]\n"
                                                  "  }\n"
                                                  "}");
}

TEST(PackagePermissionsCodec, ReadsFromATree) {
    auto tree = json::parse(R"({"env": ["TERM"], "import": "any"})");
    ASSERT_TRUE(tree.has_value());
    // Reads from an already parsed tree, a separate entry point from from_text that has to apply
    // the same type checks, as the string given for env below shows.
    auto permissions = json::from_value<PackagePermissions>(*tree);
    ASSERT_TRUE(permissions.has_value()) << permissions.error().full_text();
    EXPECT_EQ(*permissions, (PackagePermissions{.env = {"TERM"}, .import = ImportMode::Any}));

    auto wrong = json::parse(R"({"env": "TERM"})");
    ASSERT_TRUE(wrong.has_value());
    EXPECT_THAT(json::from_value<PackagePermissions>(*wrong), HasError("expected a sequence"));
}

} // namespace
} // namespace tarvex_records::script_packages
