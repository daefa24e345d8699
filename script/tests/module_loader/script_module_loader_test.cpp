#include "module_loader/script_module_loader.hpp"

#include "modules/specifier.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;

// The load of `url` in one line: "js: <code>", "json: <code>" or "error: <message>".
std::string load_text(ScriptModuleLoader& loader, const std::string& url) {
    modules::LoadResponse response = loader.load(url, std::nullopt, false);
    const auto* now = std::get_if<modules::LoadResult>(&response);
    if (!now) return "deferred";
    if (!*now) return "error: " + (*now).error().message;
    const char* kind = (*now)->type == modules::ModuleType::Json ? "json: " : "js: ";
    return kind + (*now)->code;
}

TEST(ScriptModuleLoader, LoadsLocalScriptsAndRefusesWhatItCannotServe) {
    tarvex_testing::TempDir home;
    std::ofstream(home.path() / "mod.js") << "export const a = 1;";
    std::ofstream(home.path() / "data.json") << "[1]";
    std::ofstream(home.path() / "typed.ts") << "export const a: number = 1;";
    const std::string base = modules::file_url_from_path(home.path());
    for (const bool https_imports : {false, true}) {
        SCOPED_TRACE(https_imports ? "web imports on" : "web imports off");
        ScriptModuleLoader loader({.base_dir = home.path(), .https_imports = https_imports});
        struct Case {
            std::string url;
            std::string expected;
        };
        const Case cases[] = {
            {base + "/mod.js", "js: export const a = 1;"},
            {base + "/data.json", "json: [1]"},
            {base + "/typed.ts",
             "error: failed to load module " + base + "/typed.ts: this loader does not transpile"},
            {"https://example.org/x.js",
             https_imports ? "error: unsupported module scheme https: https://example.org/x.js"
                           : "error: https imports are disabled: https://example.org/x.js"},
            {"npm:left-pad@1", "error: unsupported module scheme npm: npm:left-pad@1"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            EXPECT_EQ(load_text(loader, c.url), c.expected);
        }
    }
}

TEST(ScriptModuleLoader, ResolvesRelativeSpecifiersAgainstTheReferrerOrTheBaseFolder) {
    tarvex_testing::TempDir home;
    ScriptModuleLoader loader({.base_dir = home.path()});
    const std::string base = modules::file_url_from_path(home.path());
    EXPECT_EQ(loader.resolve("./a.js", "", modules::ResolutionKind::Main).value_or("?"),
              base + "/a.js");
    EXPECT_EQ(loader.resolve("../b.js", "file:///x/y/c.js", modules::ResolutionKind::Import)
                  .value_or("?"),
              "file:///x/b.js");
    EXPECT_EQ(
        loader.resolve("npm:kit", "file:///x/c.js", modules::ResolutionKind::Import).value_or("?"),
        "npm:kit");
    auto bare = loader.resolve("kit", "file:///x/c.js", modules::ResolutionKind::Import);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().error_class, tarvex_jsrt::ops::ErrorClass::URIError);
}

} // namespace
} // namespace tarvex_script::module_loader
