#include "module_loader/script_module_loader.hpp"

#include "modules/specifier.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
using namespace std::chrono_literals;
using tarvex_core::models::ImportMode;

// A load's outcome in one line: "js: <code>", "json: <code>" or "error: <message>"; a deferred
// load is driven on a loop of its own first.
std::string load_text(ScriptModuleLoader& loader, const std::string& url) {
    modules::LoadResponse response = loader.load(url, std::nullopt, false);
    modules::LoadResult result;
    if (auto* now = std::get_if<modules::LoadResult>(&response)) {
        result = std::move(*now);
    } else {
        boost::asio::io_context io;
        auto later = boost::asio::co_spawn(io, std::move(std::get<modules::DeferredLoad>(response)),
                                           boost::asio::use_future);
        io.run_for(30s);
        if (later.wait_for(0s) != std::future_status::ready) return "deferred load never ended";
        result = later.get();
    }
    if (!result) return "error: " + result.error().message;
    const char* kind = result->type == modules::ModuleType::Json ? "json: " : "js: ";
    return kind + result->code;
}

std::string resolved(ScriptModuleLoader& loader, std::string_view specifier,
                     std::string_view referrer) {
    auto url = loader.resolve(specifier, referrer, modules::ResolutionKind::Import);
    if (!url) return "error: " + url.error().message;
    return *url;
}

TEST(ScriptModuleLoader, ResolvesApiModulesPerCreatorAndChecksWhatElseMayBeImported) {
    tarvex_testing::TempDir home;
    const std::string base = modules::file_url_from_path(home.path());
    struct Case {
        ImportMode mode;
        std::string_view specifier;
        std::string_view referrer;
        std::string expected;
    };
    const std::string web_refusal_end =
        " is blocked by this package's permissions: it may not download code from ";
    const Case cases[] = {
        {ImportMode::Any, "tarvex:core", "tarvex-pkg:///alice/kit/1.2.0/lib/a.ts",
         "tarvex-core:///pkg/alice/kit/1.2.0"},
        {ImportMode::Any, "tarvex:core", "file:///mud/modules/a.ts",
         "tarvex-core:///mod?ref=file%3A%2F%2F%2Fmud%2Fmodules%2Fa.ts"},
        {ImportMode::Any, "tarvex:core", "https://example.org/a.js", "tarvex-core:///user"},
        {ImportMode::Any, "tarvex:core", "not a url", "tarvex-core:///user"},
        {ImportMode::Any, "tarvex:widgets", "tarvex-pkg:///alice/kit/1.3.0/index.ts",
         "tarvex-widgets:///pkg/alice/kit/1.3.0"},
        {ImportMode::Any, "tarvex:widgets/jsx-runtime", "file:///a.tsx",
         "tarvex-widgets:///jsx-runtime"},
        {ImportMode::Any, "tarvex:params", "tarvex-pkg:///alice/kit/1.2.0/index.ts",
         "tarvex-params:///alice/kit"},
        {ImportMode::Any, "tarvex:params", "file:///a.ts", "tarvex-params:///"},
        {ImportMode::None, "node:fs", "file:///a.ts", "node:fs"},
        {ImportMode::None, "./b.ts", "", base + "/b.ts"},
        {ImportMode::None, "../b.js", "file:///x/y/c.js", "file:///x/b.js"},
        {ImportMode::None, "npm:kit", "file:///a.ts",
         std::string("error: import of npm:kit") + web_refusal_end +
             "npm (raise its \"import\" permission in the package manifest)"},
        {ImportMode::Registries, "npm:kit", "file:///a.ts", "npm:kit"},
        {ImportMode::Registries, "https://JSR.io/@a/b/mod.ts", "file:///a.ts",
         "https://JSR.io/@a/b/mod.ts"},
        {ImportMode::Registries, "https://example.org/x.js", "file:///a.ts",
         std::string("error: import of https://example.org/x.js") + web_refusal_end +
             "the web (raise its \"import\" permission in the package manifest)"},
        {ImportMode::Any, "https://example.org/x.js", "file:///a.ts", "https://example.org/x.js"},
        {ImportMode::Any, "data:text/javascript,1", "file:///a.ts",
         "error: unsupported module scheme data: data:text/javascript,1"},
        {ImportMode::Any, "tarvex-core:///user", "file:///a.ts",
         "error: unsupported module scheme tarvex-core: tarvex-core:///user"},
        {ImportMode::Any, "tarvex-pkg:///alice/kit/1.2.0/index.ts", "file:///a.ts",
         "tarvex-pkg:///alice/kit/1.2.0/index.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.specifier) + " from " + std::string(c.referrer));
        ScriptModuleLoader loader({.base_dir = home.path(), .import_mode = c.mode});
        EXPECT_EQ(resolved(loader, c.specifier, c.referrer), c.expected);
    }

    ScriptModuleLoader loader({.base_dir = home.path()});
    auto bare = loader.resolve("kit", "file:///x/c.js", modules::ResolutionKind::Import);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().error_class, tarvex_jsrt::ops::ErrorClass::URIError);
}

TEST(ScriptModuleLoader, GeneratesTheApiModuleOfEachCreator) {
    tarvex_testing::TempDir home;
    ScriptModuleLoader loader({.base_dir = home.path()});
    const std::string core_user = load_text(loader, "tarvex-core:///user");
    EXPECT_TRUE(core_user.starts_with("js: const __creator = {\"kind\":\"user\"};\n"
                                      "const __api = globalThis.__tarvex_create_api(__creator);\n"
                                      "export const createAlias = __api.createAlias;\n"))
        << core_user;
    EXPECT_TRUE(core_user.ends_with("export const gmcp = __api.gmcp;\nexport default __api;\n"));
    EXPECT_EQ(std::ranges::count(core_user, '\n'), 38);

    struct Case {
        std::string url;
        std::string first_line;
    };
    const Case cases[] = {
        {"tarvex-core:///mod?ref=file%3A%2F%2F%2Fa.ts",
         R"(js: const __creator = {"kind":"module","referrer":"file:///a.ts"};)"},
        {"tarvex-core:///pkg/alice/kit/1.2.0",
         R"(js: const __creator = {"kind":"package","owner":"alice","name":"kit","version":"1.2.0"};)"},
        {"tarvex-widgets:///user", R"(js: const __creator = {"kind":"user"};)"},
        {"tarvex-params:///", R"(js: const __spec = "";)"},
        {"tarvex-params:///alice/kit", R"(js: const __spec = "tarvex://alice/kit";)"},
        {"tarvex-core:///mod", "error: invalid tarvex:core url tarvex-core:///mod"},
        {"tarvex-core:///pkg/a/b", "error: invalid tarvex:core url tarvex-core:///pkg/a/b"},
        {"tarvex-widgets:///other", "error: invalid tarvex:widgets url tarvex-widgets:///other"},
        {"tarvex-params:///alice", "error: invalid tarvex:params url tarvex-params:///alice"},
        {"tarvex:///alice/kit",
         "error: tarvex package import requires a package provider: tarvex:///alice/kit"},
        {"tarvex-pkg:///alice/kit/1.0.0/a.ts",
         "error: tarvex package module requires a package provider: "
         "tarvex-pkg:///alice/kit/1.0.0/a.ts"},
        {"https://example.org/x.js", "error: https imports are disabled: https://example.org/x.js"},
        {"http://example.org/x.js", "error: https imports are disabled: http://example.org/x.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string text = load_text(loader, c.url);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
    }

    const std::string jsx = load_text(loader, "tarvex-widgets:///jsx-runtime");
    EXPECT_EQ(jsx, "js: const __w = globalThis.__tarvex_make_widgets({ kind: \"user\" });\n"
                   "export const jsx = __w.jsx;\nexport const jsxs = __w.jsxs;\n"
                   "export const Fragment = __w.Fragment;\n");
    EXPECT_EQ(jsx.size() - 4, 160u);
}

TEST(ScriptModuleLoader, LoadsLocalFilesTranspilingTypeScriptAndKeepingItsMap) {
    tarvex_testing::TempDir home;
    std::ofstream(home.path() / "plain.js") << "export const a = 1;";
    std::ofstream(home.path() / "data.json") << "[1]";
    std::ofstream(home.path() / "typed.ts") << "export const a: number = 1;\n";
    std::ofstream(home.path() / "handles.js")
        << "import { createState } from \"tarvex:core\";\nexport const hp = createState();\n";
    const std::string base = modules::file_url_from_path(home.path());

    ScriptModuleLoader bare({.base_dir = home.path()});
    EXPECT_EQ(load_text(bare, base + "/typed.ts"),
              "error: cannot transpile " + base +
                  "/typed.ts: this runtime has no typescript tooling");

    auto tooling = tarvex_jsrt::typescript::Tooling::start({.cache_folder = home.path() / "cache"});
    ASSERT_THAT(tooling, tarvex_testing::IsOk());
    ScriptModuleLoader loader(
        {.base_dir = home.path(), .tooling = std::shared_ptr(std::move(*tooling))});
    EXPECT_EQ(load_text(loader, base + "/plain.js"), "js: export const a = 1;");
    EXPECT_EQ(load_text(loader, base + "/data.json"), "json: [1]");
    EXPECT_EQ(load_text(loader, base + "/typed.ts"), "js: export const a = 1;\n");
    EXPECT_EQ(load_text(loader, base + "/handles.js"),
              "js: import { createState } from \"tarvex:core\";\n"
              "export const hp = createState(\"hp\");\n");
    EXPECT_FALSE(loader.source_map(base + "/plain.js"));
    EXPECT_FALSE(loader.source_map(base + "/handles.js"));
    auto map = loader.source_map(base + "/typed.ts");
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->contains("export const a: number = 1;")) << *map;
    EXPECT_TRUE(
        load_text(loader, base + "/missing.ts").starts_with("error: failed to load module "));
}

} // namespace
} // namespace tarvex_script::module_loader
