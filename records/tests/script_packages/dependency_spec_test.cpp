#include "script_packages/dependency_spec.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;

TEST(DependencySpec, ReadsDependencyListsSkippingWhatNamesNoPackage) {
    const std::vector<std::string> texts = {
        "tarvex://a/b",          "npm:x",       "tarvex://c",    "tarvex://d/e@2", "tarvex://f/g@",
        "tarvex://h/i/lib@^1.2", "tarvex:///j", "tarvex://k//l", "TARVEX://m/n",   "tarvex://o/p/"};
    // A trailing `@` with no range stays in the name, so `g@` has no range. The range is taken
    // from the end of the text, so `h/i/lib@^1.2` loses `lib` but keeps `^1.2`. An empty owner or
    // name and an upper-case scheme drop the entry.
    const std::vector<DependencySpec> expected = {{"a", "b", std::nullopt},
                                                  {"d", "e", "2"},
                                                  {"f", "g@", std::nullopt},
                                                  {"h", "i", "^1.2"},
                                                  {"o", "p", std::nullopt}};
    EXPECT_EQ(parse_dependency_list(texts), expected);
}

TEST(ParsePackageRef, TakesOwnerAndNameOfOneSegmentEach) {
    struct Case {
        std::string_view text;
        std::optional<PackageRefParts> parts;
    };
    const Case cases[] = {
        {"tarvex://ann/maps", PackageRefParts{"ann", "maps"}},
        {"tarvex://Ann/Maps@1.0", PackageRefParts{"Ann", "Maps@1.0"}},
        {"tarvex://ann/maps/lib", std::nullopt},
        {"tarvex://ann/maps/", std::nullopt},
        {"tarvex://ann/", std::nullopt},
        {"tarvex:///maps", std::nullopt},
        {"tarvex://ann", std::nullopt},
        {"local://ann/maps", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_package_ref(c.text), c.parts);
    }
}

TEST(ManifestJsonDependencies, ReadsTheResolvedManifestsDependencies) {
    ResolvedPackageWire wire;
    wire.manifest = json::parse(R"({"version":"1","dependencies":["tarvex://a/b@^1",
        "nope","tarvex://c/d/sub"],"requires":["tarvex://e/f"]})")
                        .value();
    // The subpath `sub` is dropped, the unusable `nope` is skipped, and `requires` adds nothing to
    // the list.
    const std::vector<DependencySpec> expected = {{"a", "b", "^1"}, {"c", "d", std::nullopt}};
    EXPECT_EQ(manifest_json_dependencies(wire), expected);
    // The dependency is well formed, but without `version` the manifest as a whole doesn't count,
    // so the result is empty rather than partial.
    wire.manifest = json::parse(R"({"dependencies":["tarvex://a/b"]})").value();
    EXPECT_TRUE(manifest_json_dependencies(wire).empty());
    wire.manifest = json::Value();
    EXPECT_TRUE(manifest_json_dependencies(wire).empty());
}

} // namespace
} // namespace tarvex_records::script_packages
