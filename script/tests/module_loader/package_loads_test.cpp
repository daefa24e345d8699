/*
 * Checks how modules inside packages are loaded, by import url and by canonical url. An import url
 * asks the provider for the package, picks a module and redirects to its canonical url with the
 * version in it. A canonical url is served from versions already present and starts no fetch. Most
 * tests compare one-line outcomes from `load_text` or `canonical_of` and then the provider's log;
 * the last one runs real imports in a runtime, where the redirects decide whether modules are
 * shared.
 */
#include "module_loader/package_loads.hpp"

#include "fake_provider.hpp"
#include "load_text.hpp"
#include "module_loader/script_module_loader.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"
#include "tooling_suite.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
using package_provider::ProvidedPackage;
using testing::FakeProvider;
using testing::load_outcome;
using testing::load_text;

// kit offers an entry, a sub-directory, both spellings of the JSON extension and a module that
// does not parse. tools is closed to imports and names its entry without an extension. `loader_`
// is declared last because its initialiser reads the members above it.
class PackageLoadsTest : public testing::ToolingSuite {
protected:
    PackageLoadsTest() {
        ProvidedPackage kit{.owner = "alice", .name = "kit", .version = "1.2.0"};
        kit.modules = {
            {"index.ts", "import { createState } from \"tarvex:core\";\n"
                         "export const hp = createState<number>();\n"},
            {"lib/a.ts", "export const a: number = 1;\n"},
            {"lib/b.js", "export const b = 2;"},
            {"data.json", "{\"x\": 1}"},
            {"data.JSON", "({})"},
            {"broken.ts", "export const = ;"},
        };
        provider_->add(std::move(kit));
        ProvidedPackage tools{.owner = "bob", .name = "tools", .version = "1.0.0"};
        tools.manifest.importable = false;
        tools.manifest.entry = "src/main";
        tools.modules = {{"src/main.js", "export default 1;"}};
        provider_->add(std::move(tools));
    }

    // Gives "requested -> found", so one comparison shows both that the requested url is kept and
    // where the load ended up.
    std::string canonical_of(const std::string& url) {
        auto loaded = load_outcome(loader_, url);
        if (!loaded) return "error: " + loaded.error().message;
        return loaded->requested_url + " -> " + loaded->found_url.value_or("<no redirect>");
    }

    tarvex_testing::TempDir home_;
    std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>();
    ScriptModuleLoader loader_{
        {.base_dir = home_.path(), .package_provider = provider_, .tooling = tooling_}};
};

TEST_F(PackageLoadsTest, PackageImportsRedirectToTheCanonicalUrlOfTheChosenModule) {
    struct Case {
        std::string url;
        std::string redirect;
        std::string text;
    };
    const std::string kit = "tarvex-pkg:///alice/kit/1.2.0/";
    const Case cases[] = {
        {"tarvex:///alice/kit", kit + "index.ts",
         "js: import { createState } from \"tarvex:core\";\n"
         "export const hp = createState(\"hp\");\n"},
        {"tarvex:///alice/kit/lib/a", kit + "lib/a.ts", "js: export const a = 1;\n"},
        {"tarvex:///alice/kit/lib/b.js", kit + "lib/b.js", "js: export const b = 2;"},
        {"tarvex:///alice/kit/data.json", kit + "data.json", "json: {\"x\": 1}"},
        {"tarvex:///alice/kit/data.JSON", kit + "data.JSON", "js: ({})"},
        {"tarvex:///bob/tools?referrer=bob%2Fother%401.0.0",
         "tarvex-pkg:///bob/tools/1.0.0/src/main.js", "js: export default 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(canonical_of(c.url), c.url + " -> " + c.redirect);
        EXPECT_EQ(load_text(loader_, c.url), c.text);
    }
}

TEST_F(PackageLoadsTest, PackageImportsAskTheProviderForTheImporterAndSayWhyTheyFail) {
    struct Case {
        std::string url;
        std::string expected;
    };
    // The referrer is percent-encoded: `alice%2Fkit%401.2.0` reads as alice/kit at 1.2.0. Another
    // owner's package is refused, while an import with no referrer is let through. `lib` is only a
    // directory in kit, so no module matches it.
    const Case cases[] = {
        {"tarvex:///bob/tools?referrer=alice%2Fkit%401.2.0",
         "error: package bob/tools is not importable: it declares \"importable\": false, so "
         "alice/kit may not `import` it — consume it via the package's `requires` + its "
         "events/types instead"},
        {"tarvex:///bob/tools", "js: export default 1;"},
        {"tarvex:///alice/kit/lib", "error: package not found: package kit has no module for lib"},
        {"tarvex:///carol/lib", "error: package not found: tarvex://carol/lib"},
        {"tarvex:stateX", "error: invalid tarvex marker tarvex:stateX"},
        {"tarvex:///alice/kit/broken.ts",
         "error: failed transpiling tarvex-pkg:///alice/kit/1.2.0/broken.ts: "
         "tarvex-pkg:///alice/kit/1.2.0/broken.ts:1:14 - error TS1134: Variable declaration "
         "expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(load_text(loader_, c.url), c.expected);
    }
    // Six loads but five resolves: the malformed marker is turned down before the provider is
    // asked. The refused import of tools is in the list, so importability is judged after the
    // package has been resolved.
    const std::vector<FakeProvider::Resolve> expected = {
        {{"bob", "tools"}, module_loader::PackageReferrer{"alice", "kit", "1.2.0"}, true},
        {{"bob", "tools"}, std::nullopt, true},
        {{"alice", "kit"}, std::nullopt, true},
        {{"carol", "lib"}, std::nullopt, true},
        {{"alice", "kit"}, std::nullopt, true},
    };
    EXPECT_EQ(provider_->resolves, expected);
}

TEST_F(PackageLoadsTest, PackageImportsWaitForTheProvider) {
    // The load is started directly, because `load_text` would drive it to its end and hide the
    // deferral.
    modules::LoadResponse response = loader_.load("tarvex:///alice/kit/lib/b.js", {}, false);
    ASSERT_TRUE(std::holds_alternative<modules::DeferredLoad>(response));
    // The provider logs a resolve as soon as it is called, so an empty log shows that the deferred
    // load has not started working.
    EXPECT_TRUE(provider_->resolves.empty()) << "nothing is asked before the load runs";
}

// A canonical url names one exact file, so `lib/a` is not completed to lib/a.ts as it would be in
// an import url. Version 1.3.0 was not added and is an error, not a reason to fetch.
TEST_F(PackageLoadsTest, CanonicalUrlsLoadOnlyFromFetchedVersionsAndExactSubpaths) {
    struct Case {
        std::string url;
        std::string expected;
    };
    const Case cases[] = {
        {"tarvex-pkg:///alice/kit/1.2.0/lib/a.ts", "js: export const a = 1;\n"},
        {"tarvex-pkg:///alice/kit/1.2.0/data.json", "json: {\"x\": 1}"},
        {"tarvex-pkg:///alice/kit/1.2.0/lib/a", "error: package kit has no module lib/a"},
        {"tarvex-pkg:///alice/kit/1.3.0/lib/a.ts",
         "error: package kit @1.3.0 was not fetched before tarvex-pkg:///alice/kit/1.3.0/lib/a.ts"},
        {"tarvex-pkg:///alice/kit/1.2.0/",
         "error: invalid canonical package url tarvex-pkg:///alice/kit/1.2.0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(load_text(loader_, c.url), c.expected);
        auto loaded = load_outcome(loader_, c.url);
        // Loads that fail have no url to look at; the comparison above already fixes which cases
        // those are.
        if (loaded) {
            EXPECT_FALSE(loaded->found_url) << "a module at its own URL redirects nowhere";
        }
    }
    EXPECT_TRUE(provider_->resolves.empty()) << "canonical loads start no fetch";
}

// Plain JavaScript passes through as it is, while TypeScript needs the tooling and fails with the
// url of the module.
TEST_F(PackageLoadsTest, WithoutToolingOnlyTextsThatNeedNoRewriteLoad) {
    ScriptModuleLoader bare({.base_dir = home_.path(), .package_provider = provider_});
    EXPECT_EQ(load_text(bare, "tarvex-pkg:///alice/kit/1.2.0/lib/b.js"), "js: export const b = 2;");
    EXPECT_EQ(load_text(bare, "tarvex-pkg:///alice/kit/1.2.0/lib/a.ts"),
              "error: failed transpiling tarvex-pkg:///alice/kit/1.2.0/lib/a.ts: this runtime has "
              "no typescript tooling");
}

// Module identity follows the url. The entry's relative `./lib/token.js` and the direct import of
// `lib/token` both arrive at the canonical url of lib/token.js, so the two `token` objects are the
// same one.
TEST_F(PackageLoadsTest, APackageImportRunsWithItsRelativeImportsInOneInstancePerModule) {
    ProvidedPackage app{.owner = "carol", .name = "app", .version = "3.0.0"};
    app.modules = {
        {"index.ts", "import { token, where } from \"./lib/token.js\";\n"
                     "export { token };\n"
                     "export const total: number = 41 + 1;\n"
                     "export const urls = [import.meta.url, where];\n"},
        {"lib/token.js", "export const token = {};\nexport const where = import.meta.url;\n"},
    };
    provider_->add(std::move(app));
    // Declared before the runtime, which holds a pointer to it, so that it is destroyed after it.
    boost::asio::io_context io;
    auto loader = std::make_shared<ScriptModuleLoader>(ScriptModuleLoaderOptions{
        .base_dir = home_.path(), .package_provider = provider_, .tooling = tooling_});
    auto runtime = tarvex_jsrt::runtime::Runtime::create({.io = &io, .loader = loader});
    ASSERT_THAT(runtime, tarvex_testing::IsOk());
    // The main module puts its result on `globalThis` because its own bindings are out of reach
    // for the script run afterwards. The time limit turns an import that never settles into a
    // failure instead of a hang.
    auto ran = tarvex_jsrt::runtime::run_main_module(
        **runtime, io, "file:///tarvex-main.js",
        "import { token, total, urls } from \"tarvex://carol/app\";\n"
        "import * as direct from \"tarvex://carol/app/lib/token\";\n"
        "globalThis.result = [total, token === direct.token, ...urls].join(' ');\n",
        std::chrono::seconds(30));
    ASSERT_TRUE(ran) << tarvex_jsrt::event_loop::display_text(ran.error().error);
    auto result = (*runtime)->execute_script("", "globalThis.result");
    ASSERT_TRUE(result);
    // 42 is 41 + 1 from the transpiled entry and true is the identity check. The two urls are what
    // `import.meta.url` gave in each module: the canonical ones, not the specifiers that were
    // imported.
    EXPECT_EQ(*result, "42 true tarvex-pkg:///carol/app/3.0.0/index.ts "
                       "tarvex-pkg:///carol/app/3.0.0/lib/token.js");
}

} // namespace
} // namespace tarvex_script::module_loader
