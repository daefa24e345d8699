#include "module_loader/package_specifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

// The parse of `text` in one line: "owner|name|subpath" or the error's text.
std::string parsed_text(std::string_view text) {
    auto parsed = parse_package_specifier(text);
    if (const auto* error = std::get_if<PackageSpecifierError>(&parsed)) {
        return "error: " + package_specifier_error_text(*error);
    }
    const auto& specifier = std::get<PackageSpecifier>(parsed);
    return specifier.owner + "|" + specifier.name + "|" + specifier.subpath.value_or("<none>");
}

TEST(PackageSpecifier, ParsesOwnerNameAndSubpathOrSaysWhyNot) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    constexpr Case kCases[] = {
        {"tarvex://alice/kit", "alice|kit|<none>"},
        {"tarvex://alice/kit/", "alice|kit|<none>"},
        {"tarvex://alice/kit/ui/panel.ts", "alice|kit|ui/panel.ts"},
        {"tarvex://alice/kit/ui///", "alice|kit|ui"},
        {"tarvex://Alice Smith/k@t", "Alice Smith|k@t|<none>"},
        {"tarvex://", "error: empty name"},
        {"tarvex://alice", "error: empty name"},
        {"tarvex://alice/", "error: empty name"},
        {"tarvex://alice//x", "error: empty name"},
        {"tarvex:///kit", "error: empty owner"},
        {"tarvex://alice/kit//x", "error: invalid subpath: /x"},
        {"tarvex://alice/kit/../other", "error: invalid subpath: ../other"},
        {"tarvex://alice/kit/a..b", "error: invalid subpath: a..b"},
        {"tarvex://alice/kit/a\\b", "error: invalid subpath: a\\b"},
        {"TARVEX://alice/kit", "error: not a tarvex:// specifier"},
        {"tarvex:/alice/kit", "error: not a tarvex:// specifier"},
        {"npm:kit", "error: not a tarvex:// specifier"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed_text(c.text), c.expected);
    }
}

TEST(PackageSpecifier, ReadsDependencyListsSkippingWhatNamesNoPackage) {
    const std::vector<std::string> texts = {"tarvex://a/b",  "npm:x",
                                            "tarvex://c",    "tarvex://d/e@2",
                                            "tarvex://f/g@", "tarvex://h/i/lib@^1.2"};
    const std::vector<DependencySpec> expected = {
        {"a", "b", std::nullopt}, {"d", "e", "2"}, {"f", "g@", std::nullopt}, {"h", "i", "^1.2"}};
    EXPECT_EQ(parse_dependency_list(texts), expected);
}

TEST(PackageSpecifier, BuildsAndReadsBackModuleUrls) {
    PackageSpecifier lib{.owner = "alice", .name = "kit", .subpath = "lib"};
    EXPECT_EQ(package_marker_url(lib), "tarvex:///alice/kit/lib");
    EXPECT_EQ(package_specifier_text(lib), "tarvex://alice/kit/lib");
    const PackageSpecifier imported =
        package_specifier_with_referrer(lib, PackageRef{.owner = "bob", .name = "tools"}, "1.0.0");
    EXPECT_EQ(package_marker_url(imported), "tarvex:///alice/kit/lib?referrer=bob%2Ftools%401.0.0");
    EXPECT_EQ(package_specifier_text(imported), "tarvex://alice/kit/lib");
    EXPECT_EQ(package_marker_url({.owner = "al ice", .name = "k#t", .subpath = "a?b"}),
              "tarvex:///al%20ice/k%23t/a%3Fb");

    EXPECT_EQ(parse_canonical_package_url("tarvex-pkg:///alice/kit/1.2.0/lib/util.ts"),
              (CanonicalPackageUrl{"alice", "kit", "1.2.0", "lib/util.ts"}));
    for (std::string_view refused :
         {"tarvex-pkg:///alice/kit/1.2.0/", "tarvex-pkg:///alice/kit",
          "tarvex-pkg:///alice//1.2.0/a.ts", "tarvex:///alice/kit/1/a"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(parse_canonical_package_url(refused));
    }
}

} // namespace
} // namespace tarvex_script::module_loader
