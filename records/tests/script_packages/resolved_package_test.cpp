/*
 * Covers reading a resolved package record from JSON, the exact text comparisons against package
 * sets, and the folding of several packages into one set of permissions plus a version note.
 * Reading goes from text to a parsed tree to the wire struct, with required keys, defaults and
 * error order fixed by the cases. Folding works on accumulators that the caller passes to each
 * call, so its result depends on the packages seen before and, for ties, on their order.
 */
#include "script_packages/resolved_package.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// The JSON texts below repeat this id literally because raw strings cannot refer to the constant;
// a change here must be made there too.
constexpr std::string_view kPackageId = "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01";

// Passes a parse failure on as its own error, so the refusal cases can use one matcher whether the
// text or the record is at fault.
tarvex_platform::Result<ResolvedPackageWire> read(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error());
    return read_resolved_package_wire(*value);
}

TEST(ResolvedPackageWire, RequiredKeysAloneGiveTheDefaults) {
    auto wire = read(R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01",
                         "owner_nickname": "ada", "name": "hp-bar", "version": "1.2.0",
                         "modules": [{"subpath": "index.ts", "content_hash": "abc",
                                      "content_url": "https://x/abc"}]})");
    ASSERT_THAT(wire, IsOk());
    // Members not named here take the struct's defaults, so this comparison alone would not notice
    // if a default changed. The checks that follow therefore state the important defaults
    // explicitly.
    EXPECT_EQ(*wire, (ResolvedPackageWire{.package_id =
                                              tarvex_platform::uuid::parse_uuid(kPackageId).value(),
                                          .owner_nickname = "ada",
                                          .name = "hp-bar",
                                          .version = "1.2.0",
                                          .modules = {{.subpath = "index.ts",
                                                       .content_hash = "abc",
                                                       .content_url = "https://x/abc"}}}));
    EXPECT_TRUE(wire->manifest.is_null());
    EXPECT_EQ(wire->modules[0].media_type, "text/plain");
    EXPECT_EQ(wire->modules[0].byte_size, 0u);
    EXPECT_FALSE(wire->modules[0].is_entry);
    EXPECT_FALSE(wire->readme.has_value());
}

// The id is given in upper case without hyphens and must format to the usual lower-case hyphenated
// form. The byte size is the largest unsigned 64-bit value, which would lose digits if it passed
// through a double. Unknown keys occur at the top level, in a module and in a dependency, and each
// is ignored.
TEST(ResolvedPackageWire, ReadsEveryMemberAndSkipsUnknownOnes) {
    auto wire = read(R"({"package_id": "0B0E4F2C6C1D4A539D3E2F6A7B8C9D01", "owner_nickname": "o",
        "name": "n", "version": "2.0.0-rc.1", "manifest": {"version": "2.0.0-rc.1"},
        "is_public": true, "aligned_hosts": ["mud.example", "b"], "readme": "# hi",
        "modules": [{"subpath": "a.ts", "content_hash": "h", "media_type": "application/typescript",
                     "byte_size": 18446744073709551615, "is_entry": true, "content_url": "u",
                     "extra": [1]}],
        "dependencies": [{"owner_nickname": "p", "name": "q", "range": "^1", "resolved_version":
                          "1.4.0", "note": null}, {"owner_nickname": "r", "name": "s",
                          "resolved_version": "0.1.0"}],
        "stars": 5})");
    ASSERT_THAT(wire, IsOk());
    EXPECT_EQ(tarvex_platform::uuid::format_uuid(wire->package_id), kPackageId);
    EXPECT_EQ(wire->manifest, json::parse(R"({"version": "2.0.0-rc.1"})").value());
    EXPECT_TRUE(wire->is_public);
    EXPECT_EQ(wire->aligned_hosts, (std::vector<std::string>{"mud.example", "b"}));
    EXPECT_EQ(wire->readme, "# hi");
    EXPECT_EQ(wire->modules,
              (std::vector<ResolvedModuleWire>{{.subpath = "a.ts",
                                                .content_hash = "h",
                                                .media_type = "application/typescript",
                                                .byte_size = 18446744073709551615u,
                                                .is_entry = true,
                                                .content_url = "u"}}));
    // The second dependency has no range, which is allowed, while the refusal cases show that
    // resolved_version is required.
    EXPECT_EQ(wire->dependencies, (std::vector<ResolvedDependency>{{"p", "q", "^1", "1.4.0"},
                                                                   {"r", "s", "", "0.1.0"}}));
}

// A null readme reads the same as a missing one. For modules the key itself is required, but its
// list may be empty.
TEST(ResolvedPackageWire, NullReadmeIsAbsentAndEmptyModulesAreAccepted) {
    auto wire = read(R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01",
        "owner_nickname": "o", "name": "n", "version": "1.0.0", "readme": null, "modules": []})");
    ASSERT_THAT(wire, IsOk());
    EXPECT_FALSE(wire->readme.has_value());
    EXPECT_TRUE(wire->modules.empty());
}

TEST(ResolvedPackageWire, RefusesIncompleteOrMistypedRecords) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string_view error;
    };
    // When several keys are missing, the error names the first in a fixed order: package_id,
    // owner_nickname, name, version, modules. The record with only package_id and name therefore
    // reports owner_nickname. Within a module, content_hash is reported before content_url. A
    // wrong type or a repeated key takes precedence over keys that are missing as well, as the
    // cases with owner_nickname 7 and two name keys show.
    constexpr Case kCases[] = {
        {"empty object", "{}", "missing field `package_id`"},
        {"owner before name",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "name": "n"})",
         "missing field `owner_nickname`"},
        {"version before modules",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "dependencies": []})",
         "missing field `version`"},
        {"modules even with dependencies",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "dependencies": []})",
         "missing field `modules`"},
        {"package id not a uuid",
         R"({"package_id": "not-a-uuid", "owner_nickname": "o", "name": "n",
             "version": "1.0.0", "modules": []})",
         "invalid"},
        {"module without content_url",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [{"subpath": "a", "content_hash": "h"}]})",
         "missing field `content_url`"},
        {"module content_hash before content_url",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [{"subpath": "a"}]})",
         "missing field `content_hash`"},
        {"negative byte size",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [{"subpath": "a", "content_hash": "h",
             "content_url": "u", "byte_size": -1}]})",
         "invalid value: integer `-1`, expected u64"},
        {"fractional byte size",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [{"subpath": "a", "content_hash": "h",
             "content_url": "u", "byte_size": 1.5}]})",
         "expected u64"},
        {"dependency without resolved_version",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [],
             "dependencies": [{"owner_nickname": "p", "name": "q", "range": "^1"}]})",
         "missing field `resolved_version`"},
        {"wrong type", R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01",
             "owner_nickname": 7})",
         "invalid type: integer `7`, expected a string"},
        {"public flag as text",
         R"({"package_id": "0b0e4f2c-6c1d-4a53-9d3e-2f6a7b8c9d01", "owner_nickname": "o",
             "name": "n", "version": "1.0.0", "modules": [], "is_public": "yes"})",
         "expected a boolean"},
        {"repeated key", R"({"name": "a", "name": "b"})", "duplicate key `name`"},
        {"not an object", R"("ada/hp-bar")", "expected struct ResolvedPackageWire"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(read(c.text), HasError(std::string(c.error)));
    }
}

// The list readers can be called on their own with just the array, and must give the same defaults
// and errors as when they run inside a full record. An object where a list is expected is refused.
TEST(ResolvedPackageWire, ListReadersFollowTheSameRules) {
    auto modules = json_value_read_module_wires(
        json::parse(R"([{"subpath": "a", "content_hash": "h", "content_url": "u"}])").value());
    ASSERT_THAT(modules, IsOk());
    EXPECT_EQ(modules->size(), 1u);
    EXPECT_THAT(json_value_read_module_wires(json::parse(R"([{"subpath": "a"}])").value()),
                HasError("missing field `content_hash`"));
    auto dependencies = json_value_read_resolved_dependencies(
        json::parse(R"([{"owner_nickname": "o", "name": "n", "resolved_version": "1.0.0"}])")
            .value());
    ASSERT_THAT(dependencies, IsOk());
    EXPECT_EQ(*dependencies, (std::vector<ResolvedDependency>{{"o", "n", "", "1.0.0"}}));
    EXPECT_THAT(json_value_read_resolved_dependencies(json::parse(R"({})").value()),
                HasError("expected a sequence"));
}

// Matching is by exact text: a capital letter or a trailing space makes a different entry, so
// callers must pass the same spelling that the sets hold.
TEST(TextSets, CompareExactly) {
    const TextSet installed = {"tarvex://ada/hp", "tarvex://local/map"};
    const TextSet required = {"tarvex://bob/x"};
    struct Case {
        std::string_view text;
        bool equals_or_in_installed; // against the other text "tarvex://me/self"
        bool in_either;
    };
    constexpr Case kCases[] = {
        {"tarvex://me/self", true, false},  {"tarvex://ada/hp", true, true},
        {"tarvex://bob/x", false, true},    {"tarvex://Ada/hp", false, false},
        {"tarvex://ada/hp ", false, false}, {"", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_equals_or_in_set(c.text, "tarvex://me/self", installed),
                  c.equals_or_in_installed);
        EXPECT_EQ(either_set_contains(installed, required, c.text), c.in_either);
    }
}

} // namespace
} // namespace tarvex_records::script_packages

namespace tarvex_records::script_packages {
namespace {

// Sets only the name and the manifest, leaving the rest at defaults, so what the fold gathers in
// the test must come from these two. The manifest has to be valid JSON because value() is called
// on the parse result.
ResolvedPackageWire package_with(std::string name, std::string_view manifest) {
    ResolvedPackageWire wire;
    wire.name = std::move(name);
    wire.manifest = json::parse(manifest).value();
    return wire;
}

// Both accumulators live through all the calls, and permissions starts with an entry to show that
// folding adds to what is there. The checks at the end look at the combined outcome, so reordering
// the calls changes which package names are expected.
TEST(FoldResolvedPackage, GathersPermissionsAndTheHighestMinimumVersion) {
    PackagePermissions permissions{.net = {"a.example"}};
    tarvex_platform::semver::MinClientVersionCheck note;
    // The padded " 1.2.0 " must be accepted as a version. Were it treated as unusable, this
    // package would be the first such one and would appear in the note in place of "odd".
    fold_resolved_package(package_with("first", R"({"version":"1","min_tarvex_version":" 1.2.0 ",
            "permissions":{"net":["b.example","a.example"],"import":"registries"}})"),
                          permissions, note);
    // Versions compare by number: 1.10.0 replaces 1.2.0 because 10 is greater than 2, whereas a
    // text comparison would rank it lower.
    fold_resolved_package(package_with("second", R"({"version":"1","min_tarvex_version":"1.10.0",
            "permissions":{"read":["/x"],"tarvex":{"session":["send"]}}})"),
                          permissions, note);
    // An equal requirement does not replace the recorded one, so the note keeps naming "second".
    fold_resolved_package(package_with("tied", R"({"version":"1","min_tarvex_version":"1.10.0"})"),
                          permissions, note);
    fold_resolved_package(package_with("odd", R"({"version":"1","min_tarvex_version":"soon"})"),
                          permissions, note);
    // Only the first unusable text is kept, so "later" must not overwrite "soon", and neither of
    // them disturbs the highest usable version.
    fold_resolved_package(package_with("odder", R"({"version":"1","min_tarvex_version":"later"})"),
                          permissions, note);
    // A manifest that does not read adds nothing.
    fold_resolved_package(package_with("broken", R"({"permissions":{"env":["HOME"]}})"),
                          permissions, note);

    EXPECT_EQ(permissions.net, (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(permissions.read, std::vector<std::string>{"/x"});
    // The HOME entry came from the one manifest without a version key; its permissions are dropped
    // along with the rest of it.
    EXPECT_TRUE(permissions.env.empty());
    EXPECT_EQ(permissions.import, ImportMode::Registries);
    EXPECT_TRUE(permissions.tarvex.send);
    // Asserted rather than expected, because the lines below dereference the optional.
    ASSERT_TRUE(note.highest_requirement);
    EXPECT_EQ(tarvex_platform::semver::to_string(note.highest_requirement->version), "1.10.0");
    EXPECT_EQ(note.highest_requirement->package_name, "second");
    ASSERT_TRUE(note.unusable_requirement);
    EXPECT_EQ(note.unusable_requirement->text, "soon");
    EXPECT_EQ(note.unusable_requirement->package_name, "odd");
}

} // namespace
} // namespace tarvex_records::script_packages
