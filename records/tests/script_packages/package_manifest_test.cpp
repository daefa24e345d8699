/*
 * Checks how package manifests are read from text and from parsed JSON values, how they are
 * written back, and how package errors are worded. Most tests walk a table of named cases, so a
 * new rule usually means a new row, and the trace shows which row failed. Accepted texts are
 * compared with a whole PackageManifest, refused ones with part of the error message. Several
 * tests send one input down two paths, writing then reading or tree then text, so that these
 * cannot drift apart unnoticed.
 */
#include "script_packages/package_manifest.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;

// Compact layout keeps the expected texts on one line. Finishing consumes the writer, hence the
// move.
std::string write_compact(const PackageManifest& manifest) {
    json::Writer writer({.layout = json::Layout::Compact});
    package_manifest_to_json(writer, manifest);
    return std::move(writer).finish().value();
}

// Opens all the brackets and then closes them: a depth of 2 gives [[]]. The deepest array is
// empty.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The version is the one member a manifest must have, and its content is not checked here.
// Everything else falls back to the defaults of PackageManifest, so an expected value lists just
// what the text sets.
TEST(PackageManifestFromJson, ReadsMembersAndDefaults) {
    struct Case {
        std::string_view name;
        std::string text;
        PackageManifest expected;
    };
    // An empty entry differs from a missing or null one, while an empty hosts list equals a
    // missing one. The key options is another name for params. A manifest may also be an array
    // that gives the members by position, version first. The unknown value is 300 arrays deep, far
    // beyond what a parameter default may have, because skipped values do not count against the
    // nesting limit.
    const Case kCases[] = {
        {"version alone", R"({"version": "1.0.0"})", {.version = "1.0.0"}},
        {"version is not checked", R"({"version": "banana"})", {.version = "banana"}},
        {"null entry is none",
         R"({"version": "1", "entry": null, "min_tarvex_version": null})",
         {.version = "1"}},
        {"empty entry is present",
         R"({"version": "1", "entry": ""})",
         {.version = "1", .entry = ""}},
        {"empty hosts same as none", R"({"version": "1", "hosts": []})", {.version = "1"}},
        {"options is read as params",
         R"({"version": "1", "options": [{"key": "k"}]})",
         {.version = "1", .params = {{.key = "k"}}}},
        {"importable false",
         R"({"version": "1", "importable": false})",
         {.version = "1", .importable = false}},
        {"unknown deep value skipped",
         R"({"extra": )" + nested_arrays(300) +
             R"(, "version": "2.0.0", "hosts": ["mud.example"]})",
         {.version = "2.0.0", .hosts = {"mud.example"}}},
        {"key case counts", R"({"Version": "9", "version": "1"})", {.version = "1"}},
        {"array form with one member", R"(["1.0.0"])", {.version = "1.0.0"}},
        {"trailing white space", "{\"version\": \"1\"} \r\n\t", {.version = "1"}},
        {"every member",
         R"({"version": "1.2.3", "description": "Maps", "entry": "src/main.ts",
             "min_tarvex_version": "0.9.0", "dependencies": ["tarvex://ada/core@^1.2"],
             "requires": ["tarvex://ada/ui"], "hosts": ["mud.example"],
             "params": [{"key": "user", "required": true}],
             "permissions": {"net": ["mud.example"], "tarvex": {"session": ["send"]}},
             "importable": false})",
         {.version = "1.2.3",
          .description = "Maps",
          .entry = "src/main.ts",
          .min_tarvex_version = "0.9.0",
          .dependencies = {"tarvex://ada/core@^1.2"},
          .requires_packages = {"tarvex://ada/ui"},
          .hosts = {"mud.example"},
          .params = {{.key = "user", .required = true}},
          .permissions = {.net = {"mud.example"}, .tarvex = {.send = true}},
          .importable = false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto manifest = package_manifest_from_json(c.text);
        // Stops before the result is used, since a failed read has no manifest to compare, and
        // prints the reader's own message.
        ASSERT_TRUE(manifest.has_value()) << manifest.error().full_text();
        EXPECT_EQ(*manifest, c.expected);
    }
}

// Matches a part of each message, enough to tell which rule refused the text without fixing the
// whole wording.
TEST(PackageManifestFromJson, RefusesWithTheReadersMessages) {
    struct Case {
        std::string_view name;
        std::string text;
        std::string_view message;
    };
    // Manifest object, params array, parameter object: three levels before the default.
    const std::string deep_default = R"({"version": "1", "params": [{"key": "k", "default": )";
    // Null is fine for entry but refused for description, hosts and permissions. With params and
    // options both present, the second one is a duplicate; yet when options comes first with a
    // number, the wrong type is reported before the second key is reached. The array form has ten
    // places, so an eleventh value is trailing text to this reader.
    const Case kCases[] = {
        {"null", "null", "invalid type: null, expected struct PackageManifest at line 1"},
        {"string", R"("1.0.0")", "expected struct PackageManifest"},
        {"nothing", "  ", "EOF while parsing a value"},
        {"empty object", "{}", "missing field `version`"},
        {"capital key", R"({"Version": "1"})", "missing field `version`"},
        {"empty array", "[]", "invalid length 0, expected struct PackageManifest with 10 elements"},
        {"eleven values", R"(["1", "", null, null, [], [], [], [], {}, true, 1])",
         "trailing characters"},
        {"params and options", R"({"version": "1", "params": [], "options": []})",
         "duplicate field `params`"},
        {"options and params", R"({"version": "1", "options": 1, "params": 2})",
         "invalid type: integer `1`, expected a sequence"},
        {"version twice", R"({"version": "1", "version": "2"})", "duplicate field `version`"},
        {"version number", R"({"version": 1})", "invalid type: integer `1`, expected a string"},
        {"description null", R"({"version": "1", "description": null})", "expected a string"},
        {"entry number", R"({"version": "1", "entry": 3})", "expected a string"},
        {"hosts null", R"({"version": "1", "hosts": null})", "expected a sequence"},
        {"dependency number", R"({"version": "1", "dependencies": [1]})", "expected a string"},
        {"importable string", R"({"version": "1", "importable": "false"})", "expected a boolean"},
        {"importable zero", R"({"version": "1", "importable": 0})", "expected a boolean"},
        {"permissions null", R"({"version": "1", "permissions": null})",
         "expected struct PackagePermissions"},
        {"bad parameter", R"({"version": "1", "params": [{}]})", "missing field `key`"},
        {"byte-order mark", "\xEF\xBB\xBF{\"version\": \"1\"}", "line 1 column 1"},
        {"text after", R"({"version": "1"} x)", "trailing characters"},
        {"second document", R"({"version": "1"}{})", "trailing characters"},
        {"too deep", deep_default + nested_arrays(125) + "}]}", "recursion limit exceeded"},
        {"malformed", R"({"version": "1",})", "trailing comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(package_manifest_from_json(c.text), HasError(std::string(c.message)));
    }
    // Marks the edge of the nesting limit. Three levels surround the default, so 124 arrays reach
    // level 127 and are read, while the 125 in the table reach level 128 and are refused.
    auto deepest = package_manifest_from_json(deep_default + nested_arrays(124) + "}]}");
    EXPECT_TRUE(deepest.has_value()) << deepest.error().full_text();
}

// Members that equal their defaults are left out, so a small manifest stays small, and the rest
// follow a fixed order. A present but empty entry is written, as it means something else than
// none.
TEST(PackageManifestToJson, LeavesOutDefaultsAndReadsBack) {
    struct Case {
        std::string_view name;
        PackageManifest manifest;
        std::string_view text;
    };
    // Parameters follow another rule: secret, required and type are written even with their
    // default values. They appear under params, whichever of the two names they were read from.
    const Case kCases[] = {
        {"version alone", {.version = "1.0.0"}, R"({"version":"1.0.0"})"},
        {"empty entry written", {.version = "1", .entry = ""}, R"({"version":"1","entry":""})"},
        {"importable false last",
         {.version = "1", .hosts = {"h"}, .importable = false},
         R"({"version":"1","hosts":["h"],"importable":false})"},
        {"params under their own key",
         {.version = "1", .params = {{.key = "k"}}},
         R"({"version":"1","params":[{"key":"k","secret":false,"required":false,"type":"string"}]})"},
        {"all members in order",
         {.version = "1",
          .description = "d",
          .entry = "e",
          .min_tarvex_version = "0.1.0",
          .dependencies = {"tarvex://a/b"},
          .requires_packages = {"tarvex://a/c"},
          .hosts = {"h"},
          .permissions = {.import = ImportMode::Any}},
         R"({"version":"1","description":"d","entry":"e","min_tarvex_version":"0.1.0",)"
         R"("dependencies":["tarvex://a/b"],"requires":["tarvex://a/c"],"hosts":["h"],)"
         R"("permissions":{"import":"any"}})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write_compact(c.manifest), c.text);
        // Reads the expected text and not the written one. With the comparison above, this ties
        // both directions to the same literal.
        auto back = package_manifest_from_json(c.text);
        ASSERT_TRUE(back.has_value()) << back.error().full_text();
        EXPECT_EQ(*back, c.manifest);
    }
}

// Goes through the general conversion for trees that other types use too, and shows that it
// accepts options as a name for params. A default-made value is no manifest and is refused.
TEST(PackageManifestCodec, ReadsAManifestHeldInATree) {
    auto tree = json::parse(R"({"options": [{"key": "k"}], "version": "3.1.4"})");
    ASSERT_TRUE(tree.has_value());
    auto manifest = json::from_value<PackageManifest>(*tree);
    ASSERT_TRUE(manifest.has_value()) << manifest.error().full_text();
    EXPECT_EQ(*manifest, (PackageManifest{.version = "3.1.4", .params = {{.key = "k"}}}));
    EXPECT_THAT(json::from_value<PackageManifest>(json::Value()),
                HasError("expected struct PackageManifest"));
}

// A manifest that has already been parsed must follow the same rules as one read from text, so
// accepted cases go through both readers.
TEST(PackageManifestFromValue, ReadsAParsedValueByTheTextRules) {
    struct Case {
        std::string_view name;
        std::string text;
        // Empty when the value must be refused; the message below then says why. Accepted cases
        // leave the message at its default.
        std::optional<PackageManifest> expected;
        std::string_view message = "";
    };
    // Nested records may be given by position as well: the field array holds key, label and
    // secret, and the option array just a value. The type may be an object with the variant as its
    // key and null as its content. For eleven values the wording differs from the text reader,
    // because a parsed array has a known length to report.
    const Case kCases[] = {
        {"nested parameters",
         R"({"version": "1", "params": [{"key": "t", "type": {"table": null},
             "fields": [["col", "Column", true]], "options": [["a"]], "default": [1, 2.5]}],
             "permissions": {"env": ["HOME"], "import": "registries"}})",
         PackageManifest{
             .version = "1",
             .params = {{.key = "t",
                         .type = ParamType::Table,
                         .default_value = json::Value(json::Array{1, 2.5}),
                         .options = {{.value = "a"}},
                         .fields = {{.key = "col", .label = "Column", .secret = true}}}},
             .permissions = {.env = {"HOME"}, .import = ImportMode::Registries}}},
        {"array form", R"(["2", "d"])", PackageManifest{.version = "2", .description = "d"}},
        {"unknown members skipped", R"({"x": {"y": [1]}, "version": "1"})",
         PackageManifest{.version = "1"}},
        {"params and options", R"({"version": "1", "options": [], "params": []})", std::nullopt,
         "duplicate field `params`"},
        {"no version", R"({"hosts": []})", std::nullopt, "missing field `version`"},
        {"eleven values", R"(["1", "", null, null, [], [], [], [], {}, true, 1])", std::nullopt,
         "invalid length 11, expected fewer elements in array"},
        {"empty parameter array", R"({"version": "1", "params": [[]]})", std::nullopt,
         "invalid length 0, expected struct PackageParameter with 8 elements"},
        {"fields not a list", R"({"version": "1", "params": [{"key": "k", "fields": {}}]})",
         std::nullopt, "expected a sequence"},
        {"capital kind", R"({"version": "1", "params": [{"key": "k", "type": "Dropdown"}]})",
         std::nullopt, "unknown variant `Dropdown`"},
        {"not a record", "5", std::nullopt,
         "invalid type: integer `5`, expected struct PackageManifest"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto value = json::parse(c.text);
        // All the texts are valid JSON, including those of refused cases, so a failure here means
        // a mistake in the table and not in the manifest rules.
        ASSERT_TRUE(value.has_value()) << value.error().full_text();
        auto manifest = package_manifest_from_value(*value);
        // Refused cases end here and are not tried as text, where the message can differ, as it
        // does for eleven values.
        if (!c.expected) {
            EXPECT_THAT(manifest, HasError(std::string(c.message)));
            continue;
        }
        ASSERT_TRUE(manifest.has_value()) << manifest.error().full_text();
        EXPECT_EQ(*manifest, *c.expected);
        // Compares the two readers with each other on the same input, which catches a rule that
        // was changed in just one of them.
        auto from_text = package_manifest_from_json(c.text);
        ASSERT_TRUE(from_text.has_value()) << from_text.error().full_text();
        EXPECT_EQ(*from_text, *manifest);
    }
}

// Each kind of error puts its own fixed words before the details. The mismatch takes the
// specifier, the expected hash and the actual hash in that order; all three are text, so swapped
// arguments would still compile and only show up in the message.
TEST(PackageError, DisplayTexts) {
    struct Case {
        PackageError error;
        std::string_view text;
    };
    const Case kCases[] = {
        {{PackageError::Network{"timed out"}}, "package network error: timed out"},
        {{PackageError::NotFound{"tarvex://a/b"}}, "package not found: tarvex://a/b"},
        {{PackageError::IntegrityMismatch{"tarvex://a/b", "sha256-x", "sha256-y"}},
         "integrity mismatch for tarvex://a/b: expected sha256-x, got sha256-y"},
        {{PackageError::InvalidManifest{"tarvex://a/b: bad"}},
         "invalid package manifest: tarvex://a/b: bad"},
        {{PackageError::Offline{"tarvex://a/b"}}, "offline and no cached package: tarvex://a/b"},
        {{PackageError::Other{"boom"}}, "package error: boom"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.error.display_text(), c.text);
    }
}

} // namespace
} // namespace tarvex_records::script_packages
