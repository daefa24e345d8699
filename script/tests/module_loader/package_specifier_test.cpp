#include "module_loader/package_specifier.hpp"

#include "package_provider/package_provider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

// The parse of `text` in one line: "owner|name|subpath" or the error's text.
std::string parsed_text(std::string_view text) {
    auto parsed = parse_package_specifier(text);
    // The parse gives a variant, so the error is ruled out first; std::get below would throw on
    // the wrong alternative.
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
    // Trailing slashes are dropped, so "ui///" becomes "ui", but a second slash after the name
    // stays in the subpath and spoils it ("/x"). Two dots are refused even inside a segment, as in
    // "a..b". The scheme is matched with its case, and with both parts absent the name is the one
    // reported.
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

TEST(PackageSpecifier, BuildsAndReadsBackModuleUrls) {
    PackageSpecifier lib{.owner = "alice", .name = "kit", .subpath = "lib"};
    EXPECT_EQ(package_marker_url(lib), "tarvex:///alice/kit/lib");
    EXPECT_EQ(package_specifier_text(lib), "tarvex://alice/kit/lib");
    const PackageSpecifier imported =
        package_specifier_with_referrer(lib, PackageRef{.owner = "bob", .name = "tools"}, "1.0.0");
    EXPECT_EQ(package_marker_url(imported), "tarvex:///alice/kit/lib?referrer=bob%2Ftools%401.0.0");
    EXPECT_EQ(package_specifier_text(imported), "tarvex://alice/kit/lib");
    // A raw "#" or "?" in a name would start a fragment or query and cut the path short, so both
    // are escaped.
    EXPECT_EQ(package_marker_url({.owner = "al ice", .name = "k#t", .subpath = "a?b"}),
              "tarvex:///al%20ice/k%23t/a%3Fb");

    EXPECT_EQ(parse_canonical_package_url("tarvex-pkg:///alice/kit/1.2.0/lib/util.ts"),
              (CanonicalPackageUrl{"alice", "kit", "1.2.0", "lib/util.ts"}));
    // Refused in turn: an empty module path, no version at all, an empty name, and the marker
    // scheme in place of the canonical one.
    for (std::string_view refused :
         {"tarvex-pkg:///alice/kit/1.2.0/", "tarvex-pkg:///alice/kit",
          "tarvex-pkg:///alice//1.2.0/a.ts", "tarvex:///alice/kit/1/a"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(parse_canonical_package_url(refused));
    }
}

TEST(PackageSpecifier, CanonicalUrlsStayInsideTheirPackageVersion) {
    struct Case {
        std::string_view subpath;
        std::string_view expected;
    };
    // Steps that would climb above the version folder are dropped, not refused: the three ".." of
    // the third row vanish and "bob/tools/1.0.0/x.ts" lands under alice/kit/1.2.0.
    constexpr Case kCases[] = {
        {"/lib/util.ts", "tarvex-pkg:///alice/kit/1.2.0/lib/util.ts"},
        {"lib/./util.ts", "tarvex-pkg:///alice/kit/1.2.0/lib/util.ts"},
        {"../../../bob/tools/1.0.0/x.ts", "tarvex-pkg:///alice/kit/1.2.0/bob/tools/1.0.0/x.ts"},
        {"a b/c?d#e.ts", "tarvex-pkg:///alice/kit/1.2.0/a%20b/c%3Fd%23e.ts"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.subpath);
        EXPECT_EQ(canonical_package_url({"alice", "kit"}, "1.2.0", c.subpath), c.expected);
    }
    EXPECT_EQ(parse_canonical_package_url(canonical_package_url({"alice", "kit"}, "1.2.0", "a.ts")),
              (CanonicalPackageUrl{"alice", "kit", "1.2.0", "a.ts"}));
}

TEST(PackageSpecifier, ReadsMarkerUrlsAndOnlyWholeReferrers) {
    const PackageReferrer tools{"bob", "tools", "1.0.0"};
    struct Case {
        std::string_view url;
        std::optional<PackageMarker> expected;
    };
    // A referrer lacking its name or version is ignored while the rest of the URL still parses; a
    // missing owner or name fails the whole parse. Unlike in a specifier, a trailing slash here
    // yields an empty subpath, not an absent one.
    const Case cases[] = {
        {"tarvex:///alice/kit/lib?referrer=bob%2Ftools%401.0.0",
         PackageMarker{"alice", "kit", "lib", tools}},
        {"tarvex:///alice/kit", PackageMarker{"alice", "kit", std::nullopt, std::nullopt}},
        {"tarvex:///alice/kit/", PackageMarker{"alice", "kit", "", std::nullopt}},
        {"tarvex:///alice/kit?referrer=bob%401.0.0",
         PackageMarker{"alice", "kit", std::nullopt, std::nullopt}},
        {"tarvex:///alice/kit?referrer=bob%2Ftools%40",
         PackageMarker{"alice", "kit", std::nullopt, std::nullopt}},
        {"tarvex:///alice/kit?referrer=bob%2Ftools",
         PackageMarker{"alice", "kit", std::nullopt, std::nullopt}},
        {"tarvex:///alice", std::nullopt},
        {"tarvex:////kit", std::nullopt},
        {"tarvex:stateX", std::nullopt},
        {"tarvex-pkg:///alice/kit/1.0.0/a.ts", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parse_package_marker_url(c.url), c.expected);
    }
    const PackageSpecifier imported = package_specifier_with_referrer(
        {.owner = "alice", .name = "kit", .subpath = "lib"}, {"bob", "tools"}, "1.0.0");
    EXPECT_EQ(parse_package_marker_url(package_marker_url(imported)),
              (PackageMarker{"alice", "kit", "lib", tools}));
}

TEST(PackageSpecifier, ChoosesTheModuleOfAPackageByCandidatePaths) {
    using package_provider::ProvidedPackage;
    // Builds a package of empty modules at the given paths and returns the chosen path or the
    // error text. The path is copied into a string because the package ends with the call.
    const auto chosen = [](std::vector<std::string> subpaths, std::optional<std::string> entry,
                           std::optional<std::string> subpath) -> std::string {
        ProvidedPackage package{.owner = "alice", .name = "kit", .version = "1.0.0"};
        package.manifest.entry = std::move(entry);
        for (std::string& module : subpaths)
            package.modules.emplace_back(std::move(module), "");
        auto found = resolve_package_module(package, subpath);
        if (!found) return found.error().display_text();
        return std::string(found->subpath);
    };
    EXPECT_EQ(chosen({"lib/a.ts", "index.js"}, std::nullopt, std::nullopt), "index.js");
    EXPECT_EQ(chosen({"lib/a.ts", "index.js"}, std::nullopt, "lib/a"), "lib/a.ts");
    // "lib" holds a.ts but no index or mod file, so the folder itself cannot be imported.
    EXPECT_EQ(chosen({"lib/a.ts", "index.js"}, std::nullopt, "lib"),
              "package not found: package kit has no module for lib");
    // An index file wins over mod.ts even when it is JSON.
    EXPECT_EQ(chosen({"mod.ts", "index.json"}, std::nullopt, std::nullopt), "index.json");
    EXPECT_EQ(chosen({"src/main.ts"}, "src/main", std::nullopt), "src/main.ts");
    EXPECT_EQ(chosen({"src/main.ts"}, "src/main.ts/", std::nullopt), "src/main.ts");
    // Files without an extension do not count as an entry, and the error prints <entry> because no
    // subpath was asked for.
    EXPECT_EQ(chosen({"index", "mod"}, std::nullopt, std::nullopt),
              "package not found: package kit has no module for <entry>");
    // The file ui.jsx is tried before the folder's ui/index.tsx.
    EXPECT_EQ(chosen({"ui/index.tsx", "ui.jsx"}, std::nullopt, "ui"), "ui.jsx");
    EXPECT_EQ(chosen({"ui/mod.js"}, std::nullopt, "ui"), "ui/mod.js");
    // A path that already has a known extension gives one candidate, while a folder path fans out
    // over file names and extensions.
    EXPECT_EQ(module_path_candidates("a.json").size(), 1u);
    EXPECT_EQ(module_path_candidates("a/").size(), 16u);
}

} // namespace
} // namespace tarvex_script::module_loader
