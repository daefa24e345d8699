/*
 * Lays out small package folders in a temporary directory and checks which file Node-style
 * resolution picks there, or with what message it refuses. Tables of cases go through helpers that
 * turn a result into a string: a path relative to the package on success, a text starting with
 * "error: " on failure. Package subpaths, "#name" specifiers, the CommonJS decision and the split
 * of bare specifiers are covered in turn. Each package.json is written before the first resolution
 * that reads it, since manifests are cached.
 */
#include "npm_resolver/node_resolution.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tarvex_script::npm_resolver {
namespace {

namespace fs = std::filesystem;

class NodeResolutionTest : public ::testing::Test {
protected:
    // A package folder of its own per test, so the per-thread package.json cache never mixes
    // two tests' manifests.
    fs::path package(const std::string& name, const std::string& manifest,
                     std::initializer_list<std::string> files) {
        const fs::path folder = home_.path() / name;
        fs::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the resolver opens it.
        std::ofstream(folder / "package.json") << manifest;
        for (const std::string& file : files) {
            // Names such as "src/b/c.js" need their folders made first, because ofstream creates
            // none.
            fs::create_directories((folder / file).parent_path());
            std::ofstream(folder / file) << "// " << file;
        }
        return folder;
    }

    std::string resolved(const fs::path& folder, std::string_view subpath, ResolveMode mode) {
        auto file = resolve_package_subpath(folder, subpath, mode);
        if (!file) return "error: " + file.error().full_text();
        // fs::relative resolves links on both sides, so a temporary folder that is itself reached
        // through a link still gives a short path such as "src/a.js".
        return fs::relative(*file, fs::canonical(folder)).string();
    }

    tarvex_testing::TempDir home_;
};

TEST_F(NodeResolutionTest, ExportsMapsFollowConditionsPatternsAndFallbacks) {
    const fs::path folder = package("exports",
                                    R"({"exports": {
            ".": {"tarvex": "./host.js", "require": "./main.cjs", "default": "./main.js"},
            "./feature": [{"worker": "./worker.js"}, "./feature.js"],
            "./lib/*": "./src/*.js",
            "./lib/internal/*": null,
            "./lib/deep/*": {"node": {"import": "./deep/*.mjs", "require": "./deep/*.cjs"}},
            "./escape": "../outside.js",
            "./absolute": "/etc/passwd"
        }})",
                                    {"host.js", "main.cjs", "main.js", "feature.js", "src/a.js",
                                     "src/b/c.js", "deep/x.mjs", "deep/x.cjs"});
    struct Case {
        std::string_view subpath;
        ResolveMode mode;
        std::string expected;
    };
    const std::string not_defined = "error: Package subpath './nope' is not defined by \"exports\"";
    // For ".", an import takes "tarvex" while a require passes over it to "require", though
    // "tarvex" is listed first. "./lib/deep/x" fits two patterns and the longer one wins, then its
    // nested conditions choose .mjs or .cjs. In "./lib/../escape" the star stands for "../escape",
    // which is refused; the message shows the target with its star still in place.
    const Case cases[] = {
        {".", ResolveMode::Import, "host.js"},
        {".", ResolveMode::Require, "main.cjs"},
        {"./feature", ResolveMode::Import, "feature.js"},
        {"./lib/a", ResolveMode::Import, "src/a.js"},
        {"./lib/b/c", ResolveMode::Require, "src/b/c.js"},
        {"./lib/deep/x", ResolveMode::Import, "deep/x.mjs"},
        {"./lib/deep/x", ResolveMode::Require, "deep/x.cjs"},
        {"./lib/../escape", ResolveMode::Import,
         "error: invalid \"exports\" target \"./src/*.js\""},
        {"./lib/internal/x", ResolveMode::Import,
         "error: Package subpath './lib/internal/x' is not defined by \"exports\""},
        {"./escape", ResolveMode::Import,
         "error: invalid \"exports\" target \"../outside.js\": it must begin with \"./\""},
        {"./absolute", ResolveMode::Import,
         "error: invalid \"exports\" target \"/etc/passwd\": it must begin with \"./\""},
        {"./main.js", ResolveMode::Import,
         "error: Package subpath './main.js' is not defined by \"exports\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subpath);
        // The result is cut to the length of the expected text, so an expected message may stop
        // before its end, as the first "invalid" one does.
        EXPECT_EQ(resolved(folder, c.subpath, c.mode).substr(0, c.expected.size()), c.expected);
    }
}

TEST_F(NodeResolutionTest, WithoutExportsMainThenIndexAndPathsWithAddedExtensions) {
    // "main" has no extension, so "lib/start" is found by adding .js. In the same way "./util"
    // leads to util.json, and "./dir" in the other package leads to dir/index.js.
    const fs::path with_main =
        package("with-main", R"({"main": "lib/start"})", {"lib/start.js", "util.json"});
    const fs::path plain = package("plain", R"({})", {"index.js", "dir/index.js"});
    EXPECT_EQ(resolved(with_main, ".", ResolveMode::Import), "lib/start.js");
    EXPECT_EQ(resolved(with_main, "./util", ResolveMode::Require), "util.json");
    EXPECT_EQ(resolved(plain, ".", ResolveMode::Import), "index.js");
    EXPECT_EQ(resolved(plain, "./dir", ResolveMode::Import), "dir/index.js");
    EXPECT_TRUE(resolved(plain, "./missing", ResolveMode::Import)
                    .starts_with("error: Cannot find module './missing'"));

    // A link inside the package that leads out of it is refused.
    std::ofstream(home_.path() / "secret.js") << "secret";
    // The link's own path lies in the package and its real path does not, so this case passes just
    // when links are resolved before the check.
    fs::create_symlink(home_.path() / "secret.js", plain / "leak.js");
    EXPECT_TRUE(resolved(plain, "./leak.js", ResolveMode::Import)
                    .ends_with("leads outside its package through a link"));
}

// "#name" specifiers resolve through the nearest package.json's "imports", with the checks
// "exports" targets get, and may name another package.
TEST_F(NodeResolutionTest, ImportsMapsResolveHashSpecifiersInsideThePackageOrToAPackage) {
    const fs::path folder =
        package("imports",
                R"({"imports": {
            "#styles": "./vendor/styles/index.js",
            "#support": {"node": "./vendor/support.js", "default": "./vendor/browser.js"},
            "#cjs-only": {"require": "./legacy.cjs"},
            "#internal/*": "./src/internal/*.js",
            "#internal/hidden/*": null,
            "#dep": "some-dep/sub",
            "#dep/*": "some-dep/*",
            "#escape": "../outside.js",
            "#dotted": "./src/../../outside.js",
            "#url": "https://example.invalid/x.js",
            "#abs": "/etc/passwd",
            "#linked": "./leak.js"
        }})",
                {"vendor/styles/index.js", "vendor/support.js", "vendor/browser.js", "legacy.cjs",
                 "src/internal/a.js", "nested/deeper/file.js"});
    // This file lies beside the package folder, not in it, and the link below gives it a name
    // inside.
    std::ofstream(home_.path() / "secret.js") << "secret";
    fs::create_symlink(home_.path() / "secret.js", folder / "leak.js");
    // A folder with a package.json of its own is a scope of its own, "imports" or not.
    const fs::path scoped = folder / "scoped";
    fs::create_directories(scoped);
    std::ofstream(scoped / "package.json") << R"({"type": "module"})";

    // The target is a variant: a path for a file in this package, or a string that names another
    // package and its subpath. The string form gets "package " in front, so that "some-dep/sub"
    // cannot be mistaken for a file.
    const auto mapped = [&](std::string_view specifier, ResolveMode mode,
                            const fs::path& referrer) -> std::string {
        auto target = resolve_package_import(folder, referrer, specifier, mode);
        if (!target) return "error: " + target.error().full_text();
        if (const auto* name = std::get_if<std::string>(&*target)) return "package " + *name;
        return fs::relative(std::get<fs::path>(*target), fs::canonical(folder)).string();
    };
    struct Case {
        std::string_view specifier;
        ResolveMode mode;
        std::string expected;
        fs::path referrer;
    };
    // This file is not created. A referrer serves to find the nearest package.json, so its folder
    // is what counts.
    const fs::path main = folder / "index.js";
    const std::string invalid = "error: invalid \"imports\" target ";
    // In "#dep/a/b" the star stands for "a/b", giving some-dep/a/b. "#internal/hidden/x" fits the
    // longer pattern, whose null hides it, and "#internal/../../x" is refused for the dots in its
    // star. From scoped/a.js even "#styles" is undefined, as the nearest manifest there has no
    // "imports". "#" and "#/styles" are malformed and get a message of their own.
    const Case cases[] = {
        {"#styles", ResolveMode::Import, "vendor/styles/index.js", main},
        {"#styles", ResolveMode::Require, "vendor/styles/index.js",
         folder / "nested/deeper/file.js"},
        {"#support", ResolveMode::Import, "vendor/support.js", main},
        {"#cjs-only", ResolveMode::Require, "legacy.cjs", main},
        {"#cjs-only", ResolveMode::Import,
         "error: Package import specifier \"#cjs-only\" is not "
         "defined in package",
         main},
        {"#internal/a", ResolveMode::Import, "src/internal/a.js", main},
        {"#internal/hidden/x", ResolveMode::Import, "error: Package import specifier", main},
        {"#internal/../../x", ResolveMode::Import, invalid + "\"./src/internal/*.js\"", main},
        {"#dep", ResolveMode::Import, "package some-dep/sub", main},
        {"#dep/a/b", ResolveMode::Require, "package some-dep/a/b", main},
        {"#escape", ResolveMode::Import, invalid + "\"../outside.js\": it must begin with", main},
        {"#dotted", ResolveMode::Import, invalid + "\"./src/../../outside.js\"", main},
        {"#url", ResolveMode::Import, invalid + "\"https://example.invalid/x.js\"", main},
        {"#abs", ResolveMode::Import, invalid + "\"/etc/passwd\"", main},
        {"#linked", ResolveMode::Import, "error: ", main},
        {"#missing", ResolveMode::Import, "error: Package import specifier \"#missing\"", main},
        {"#styles", ResolveMode::Import, "error: Package import specifier \"#styles\"",
         scoped / "a.js"},
        {"#/styles", ResolveMode::Import, "error: Invalid module \"#/styles\"", main},
        {"#", ResolveMode::Import, "error: Invalid module \"#\"", main},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specifier);
        const std::string got = mapped(c.specifier, c.mode, c.referrer);
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << got;
    }
    // The table checks just the "error: " start for this case; the reason stands at the end of the
    // message.
    EXPECT_TRUE(mapped("#linked", ResolveMode::Import, main)
                    .ends_with("leads outside its package through a link"));
}

TEST(NodeModuleKind, CommonJsByExtensionThenByTheNearestPackageType) {
    tarvex_testing::TempDir home;
    fs::create_directories(home.path() / "esm/sub");
    fs::create_directories(home.path() / "cjs");
    std::ofstream(home.path() / "esm/package.json") << R"({"type": "module"})";
    std::ofstream(home.path() / "cjs/package.json") << R"({"name": "c"})";
    // None of the files asked about exist, so the answer comes from the name and the folders above
    // it. esm/sub has no manifest, and the search goes up to esm, whose "type" is "module". The
    // manifest in cjs has no "type", which counts as CommonJS. The extensions .cjs, .mjs and .json
    // decide without the manifest.
    EXPECT_FALSE(is_commonjs_file(home.path() / "esm/sub/a.js"));
    EXPECT_TRUE(is_commonjs_file(home.path() / "esm/sub/a.cjs"));
    EXPECT_TRUE(is_commonjs_file(home.path() / "cjs/a.js"));
    EXPECT_FALSE(is_commonjs_file(home.path() / "cjs/a.mjs"));
    EXPECT_FALSE(is_commonjs_file(home.path() / "cjs/a.json"));
}

TEST(BareSpecifier, SplitsScopedAndPlainNames) {
    struct Case {
        std::string_view specifier;
        std::string expected;
    };
    // Expected texts are the name, a space and the subpath, where "." is the package itself. A
    // trailing slash, as in "kit/", adds nothing. A scope without a name, a relative path and a
    // "node:" specifier are not bare and give no value.
    const Case cases[] = {{"kit", "kit ."},       {"kit/a/b", "kit ./a/b"},
                          {"@s/kit", "@s/kit ."}, {"@s/kit/x", "@s/kit ./x"},
                          {"kit/", "kit ."},      {"@s", "none"},
                          {"./kit", "none"},      {"node:fs", "none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specifier);
        auto bare = split_bare_specifier(c.specifier);
        EXPECT_EQ(bare ? bare->name + " " + bare->subpath : "none", c.expected);
    }
}

} // namespace
} // namespace tarvex_script::npm_resolver
