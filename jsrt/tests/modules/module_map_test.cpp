/*
 * Loads and runs module graphs in a whole runtime and checks what the scripts observe: instances,
 * import.meta, error stages and mapped stack frames. The first test reads real files; the others
 * use PackageLoader, which serves sources from memory and can answer late or with a redirect. A
 * script leaves its findings in globalThis.result, and run_main returns that value or the text of
 * the failure, so a test compares one string. Work that outlives the main module, such as a timer,
 * needs a run_event_loop call afterwards.
 */
#include "modules/module_map.hpp"

#include "harness.hpp"
#include "modules/file_loader.hpp"
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

namespace tarvex_jsrt::modules {
namespace {

using namespace std::chrono_literals;
using runtime::FailureStage;

// An upper limit for a wait, not a delay: a wait ends as soon as its work is done.
constexpr std::chrono::milliseconds kTimeout = 10s;

// Makes the parent folders first, so nested files can be written in any order. The stream is a
// temporary and is closed before the function returns.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Puts the stage before the error, as in "evaluation: Uncaught Error: top". The names are picked
// by the enum's number, so their order has to follow FailureStage.
std::string failure_text(const runtime::RunFailure& failure) {
    constexpr std::string_view kStages[] = {"load", "evaluation", "event loop"};
    return std::string(kStages[static_cast<int>(failure.stage)]) + ": " +
           event_loop::display_text(failure.error);
}

// A source that arrives after a real wait on the loop, as a package download would.
DeferredLoad arrive_later(ModuleSource source) {
    // The timer runs on the coroutine's own executor, so the load cannot finish before the loop is
    // run. `source` is taken by value and therefore lives in the coroutine across the wait, after
    // the caller's temporary is gone.
    boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor, 5ms);
    co_await wait.async_wait(boost::asio::use_awaitable);
    co_return source;
}

// Serves "tarvex:///<name>" markers by a deferred load that redirects to the package's
// canonical URL, and canonical and "file:" sources from memory. Counts loads per URL.
class PackageLoader : public ModuleLoader {
public:
    ResolveResult resolve(std::string_view specifier, std::string_view referrer,
                          ResolutionKind) override {
        return resolve_relative(specifier, referrer, "file:///");
    }

    LoadResponse load(const std::string& url, const std::optional<std::string>&, bool) override {
        // Counted before the outcome is known, so a failed load counts too. A redirected load
        // counts under the marker, not under the canonical URL.
        ++loads[url];
        if (url.starts_with("tarvex:///")) {
            const std::string package = url.substr(std::string_view("tarvex:///").size());
            return arrive_later(ModuleSource{.code = sources.at("tarvex-pkg:///" + package),
                                             .type = ModuleType::JavaScript,
                                             .requested_url = url,
                                             .found_url = "tarvex-pkg:///" + package});
        }
        auto found = sources.find(url);
        if (found == sources.end()) {
            // Answers at once, without the loop. The wording matters, as the failure test compares
            // it.
            return LoadResult(
                std::unexpected(LoaderError{ops::ErrorClass::Error, "no module at " + url}));
        }
        // The type follows from the URL's ending alone. An empty found_url below means that there
        // was no redirect.
        const ModuleType type = url.ends_with(".json") ? ModuleType::Json : ModuleType::JavaScript;
        return LoadResult(ModuleSource{
            .code = found->second, .type = type, .requested_url = url, .found_url = {}});
    }

    std::optional<std::string> source_map(std::string_view url) override {
        auto found = maps.find(std::string(url));
        // No map is the usual case; the frames of such a module keep their own positions.
        if (found == maps.end()) return std::nullopt;
        return found->second;
    }

    std::map<std::string, std::string> sources;
    std::map<std::string, std::string> maps;
    // A test keeps its own shared pointer to the loader and reads this after the run, while the
    // runtime uses the same object. A URL that was never asked for reads as 0.
    std::map<std::string, int> loads;
};

class ModuleMapTest : public ::testing::Test {
protected:
    // The runtime runs on the fixture's io_. A test holds it in a local variable, so it is gone
    // before io_ is destroyed.
    std::unique_ptr<runtime::Runtime> runtime_with(std::shared_ptr<ModuleLoader> loader) {
        return testing::make_runtime(io_, {.loader = std::move(loader)});
    }

    // With `code`, the URL only names the module and the text is used as given; without it, the
    // loader has to supply the source.
    std::string run_main(runtime::Runtime& runtime, std::string url,
                         std::optional<std::string> code = std::nullopt) {
        auto ran =
            runtime::run_main_module(runtime, io_, std::move(url), std::move(code), kTimeout);
        if (!ran) return failure_text(ran.error());
        // Read by a separate script, so only what the module put on globalThis can be seen. A
        // module that sets no result gives "undefined".
        return testing::run(runtime, "globalThis.result");
    }

    boost::asio::io_context io_;
    tarvex_testing::TempDir home_;
};

TEST_F(ModuleMapTest, LoadsAFileGraphWithJsonAndImportMeta) {
    const std::filesystem::path root = home_.path() / "scripts";
    // data.json is imported with a type assertion and config.json without one, and both arrive
    // parsed. The first value passes through two more files: data.n is 21, factor is 2, so twice
    // gives 42.
    write_file(root / "main.js",
               "import { twice } from './lib/math.js';\n"
               "import data from './data.json' assert { type: 'json' };\n"
               "import config from './config.json';\n"
               "const lazy = await import('./lazy.js');\n"
               "globalThis.result = [twice(data.n), config.name, lazy.kind,\n"
               "  import.meta.main, import.meta.url === import.meta.resolve('./main.js'),\n"
               "  import.meta.filename.endsWith('/scripts/main.js'),\n"
               "  import.meta.dirname.endsWith('/scripts')].join(',');\n");
    // Its import is resolved from lib/, where this file lies, and not from the folder of main.js.
    write_file(root / "lib/math.js", "import { factor } from '../shared/factor.js';\n"
                                     "export const twice = (x) => x * factor;\n"
                                     "export const url = import.meta.url;\n"
                                     "export const main = import.meta.main;\n");
    write_file(root / "shared/factor.js", "export const factor = 2;");
    write_file(root / "data.json", "{\"n\": 21}");
    write_file(root / "config.json", "{\"name\": \"tarvex\"}");
    write_file(root / "lazy.js", "export const kind = 'lazy';");
    auto runtime = runtime_with(std::make_shared<FileModuleLoader>(home_.path()));
    ASSERT_TRUE(runtime);
    EXPECT_EQ(run_main(*runtime, file_url_from_path(root / "main.js")),
              "42,tarvex,lazy,true,true,true,true");
    // A classic script imports an already loaded module: the same instance, not the main one.
    EXPECT_EQ(testing::run(*runtime, "import('" + file_url_from_path(root / "lib/math.js") +
                                         "').then(m => globalThis.math = m); 0"),
              "0");
    // import() only settles while the loop runs. The script above ended with 0 before `math` was
    // set.
    auto looped = runtime::run_event_loop(*runtime, io_, kTimeout);
    ASSERT_TRUE(looped) << event_loop::display_text(looped.error());
    EXPECT_EQ(testing::run(*runtime, "math.url.endsWith('/scripts/lib/math.js') + ',' + math.main"),
              "true,false");
}

TEST_F(ModuleMapTest, MarkersRedirectingToOnePackageGiveOneInstance) {
    auto loader = std::make_shared<PackageLoader>();
    // `instances` counts how often this body is evaluated. './helper.js' is resolved against the
    // canonical URL, which is why the helper is registered under tarvex-pkg.
    loader->sources["tarvex-pkg:///owner/pkg"] =
        "import { helper } from './helper.js';\n"
        "globalThis.instances = (globalThis.instances ?? 0) + 1;\n"
        "export const token = {}; export const where = import.meta.url + ' ' + helper;";
    loader->sources["tarvex-pkg:///owner/helper.js"] = "export const helper = 'helped';";
    loader->sources["file:///one.js"] = "export { token } from 'tarvex:///owner/pkg';";
    loader->sources["file:///two.js"] = "export { token } from 'tarvex:///owner/pkg';";
    auto runtime = runtime_with(loader);
    ASSERT_TRUE(runtime);
    // The marker is reached by four routes: through one.js, through two.js, directly, and by a
    // dynamic import. `token` is an object, so === holds only if they all lead to the same
    // instance.
    EXPECT_EQ(run_main(*runtime, "file:///tarvex-modules.js",
                       "import { token as a } from './one.js';\n"
                       "import { token as b } from './two.js';\n"
                       "import { where } from 'tarvex:///owner/pkg';\n"
                       "const again = await import('tarvex:///owner/pkg');\n"
                       "globalThis.result = [a === b, a === again.token, instances, where]"
                       ".join(',');"),
              "true,true,1,tarvex-pkg:///owner/pkg helped");
    // Two modules importing the marker at once shared one in-flight load.
    EXPECT_EQ(loader->loads["tarvex:///owner/pkg"], 1);
    EXPECT_EQ(loader->loads["tarvex-pkg:///owner/helper.js"], 1);
}

TEST_F(ModuleMapTest, LoadEvaluationAndLoopFailuresAreTold) {
    struct Case {
        std::string_view name;
        std::string_view code;
        std::string_view expected_start;
    };
    // The word before the first colon is the stage. Errors of syntax and of linking count as
    // "load", since no code has run yet. Only the start is compared, because a stack may follow.
    constexpr Case kCases[] = {
        {"missing module", "import './missing.js';",
         "load: Error: no module at file:///missing.js"},
        {"bare specifier", "import 'lodash';",
         "load: URIError: module specifier \"lodash\" is neither a URL nor a path"},
        {"host module", "import 'ext:core/ops';",
         "load: Error: unsupported module scheme ext: ext:core/ops"},
        {"syntax error", "import './broken.js';",
         "load: Uncaught SyntaxError: Unexpected end of input\n    at file:///broken.js:1:"},
        {"missing export", "import { nothing } from './lib.js';",
         "load: Uncaught SyntaxError: The requested module './lib.js' does not provide an export "
         "named 'nothing'"},
        {"throw at top level", "throw new Error('top');", "evaluation: Uncaught Error: top"},
        {"rejected top-level await", "await Promise.reject(new Error('later'));",
         "evaluation: Uncaught Error: later"},
        {"stalled top-level await", "await new Promise(() => {});",
         "evaluation: top-level await stalled"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new loader and runtime for each case, as a runtime takes only one main module.
        auto loader = std::make_shared<PackageLoader>();
        loader->sources["file:///broken.js"] = "export const x = (";
        loader->sources["file:///lib.js"] = "export const something = 1;";
        auto runtime = runtime_with(loader);
        ASSERT_TRUE(runtime);
        const std::string result =
            run_main(*runtime, "file:///tarvex-modules.js", std::string(c.code));
        EXPECT_TRUE(result.starts_with(c.expected_start)) << result;
    }
}

TEST_F(ModuleMapTest, FramesOfTranspiledModulesPointAtTheOriginalLines) {
    auto loader = std::make_shared<PackageLoader>();
    // As a transpiler would leave it: generated line 2, column 4 came from fail.ts 5:3.
    loader->sources["file:///fail.js"] = "export function fail() {\n"
                                         "    throw new Error('mapped');\n"
                                         "}\n";
    loader->maps["file:///fail.js"] =
        R"({"version": 3, "sources": ["file:///src/fail.ts"], "mappings": "AAAA;IAIE;"})";
    auto runtime = runtime_with(loader);
    ASSERT_TRUE(runtime);
    // fail runs from a timer, after the main module has finished, so the main run succeeds and the
    // error comes out of the event loop below.
    EXPECT_EQ(run_main(*runtime, "file:///tarvex-modules.js",
                       "import { fail } from './fail.js';\nsetTimeout(fail, 0);"),
              "undefined");
    auto looped = runtime::run_event_loop(*runtime, io_, kTimeout);
    ASSERT_FALSE(looped);
    EXPECT_EQ(event_loop::display_text(looped.error()),
              "Uncaught Error: mapped\n    at fail (file:///src/fail.ts:5:3)");
}

TEST_F(ModuleMapTest, ALoadStillInFlightWhenTheRuntimeGoesIsHarmless) {
    auto loader = std::make_shared<PackageLoader>();
    loader->sources["tarvex-pkg:///owner/pkg"] = "export const x = 1;";
    auto runtime = runtime_with(loader);
    ASSERT_TRUE(runtime);
    // Only starts the load. The loop has not run yet, so the package is still on its way and there
    // is no outcome.
    auto load =
        runtime->load_main_module("file:///tarvex-modules.js", "import 'tarvex:///owner/pkg';");
    ASSERT_TRUE(load);
    EXPECT_FALSE(runtime->module_load_outcome(*load));
    runtime.reset();
    // The deferred load finishes after its runtime is gone.
    io_.run_for(50ms);
    // The load was asked for once, and its late arrival did not start another.
    EXPECT_EQ(loader->loads["tarvex:///owner/pkg"], 1);
}

TEST_F(ModuleMapTest, TopLevelAwaitOnATimerFinishes) {
    auto runtime = runtime_with(std::make_shared<PackageLoader>());
    ASSERT_TRUE(runtime);
    // A pending timer can still settle the promise, so this await is not told as stalled, unlike
    // the promise in the failure test that nothing resolves.
    EXPECT_EQ(run_main(*runtime, "file:///tarvex-modules.js",
                       "await new Promise(resolve => setTimeout(resolve, 5));\n"
                       "globalThis.result = 'woke';"),
              "woke");
}

TEST_F(ModuleMapTest, DynamicImportFailuresRejectTheImport) {
    auto loader = std::make_shared<PackageLoader>();
    loader->sources["file:///broken.js"] = "export default (";
    loader->sources["file:///throws.js"] = "throw new RangeError('at import');";
    auto runtime = runtime_with(loader);
    ASSERT_TRUE(runtime);
    // The imports run one after another, so the names follow the order of the list. A rejected
    // import can be caught, and the main module goes on after it.
    EXPECT_EQ(run_main(*runtime, "file:///tarvex-modules.js",
                       "const outcomes = [];\n"
                       "for (const s of ['./missing.js', 'bare', './broken.js', './throws.js',"
                       " 'ext:core/ops']) {\n"
                       "  try { await import(s); outcomes.push('loaded'); }\n"
                       "  catch (e) { outcomes.push(e.constructor.name); }\n"
                       "}\n"
                       "globalThis.result = outcomes.join(',');"),
              "Error,URIError,SyntaxError,RangeError,Error");
}

TEST_F(ModuleMapTest, OnlyOneMainModulePerRuntime) {
    auto runtime = runtime_with(std::make_shared<PackageLoader>());
    ASSERT_TRUE(runtime);
    EXPECT_EQ(run_main(*runtime, "file:///tarvex-modules.js", "globalThis.result = 'first';"),
              "first");
    // Refused by the call itself, without running the loop, and even though the first main module
    // has already finished.
    auto second = runtime->load_main_module("file:///other.js", "1");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(),
              "cannot load main module file:///other.js: this runtime already has one");
    // Side modules do not fall under the limit. The steps are taken one by one here: start the
    // load, wait for it, evaluate what it gave, and wait for that evaluation.
    auto side = runtime->load_side_module("file:///side.js", "globalThis.side = 1;");
    ASSERT_TRUE(side);
    auto loaded = runtime::wait_for_load(*runtime, io_, *side, kTimeout);
    ASSERT_TRUE(loaded);
    auto evaluation = runtime->evaluate_module(*loaded);
    ASSERT_TRUE(evaluation);
    EXPECT_TRUE(runtime::wait_for_evaluation(*runtime, io_, *evaluation, kTimeout));
    EXPECT_EQ(testing::run(*runtime, "side"), "1");
}

} // namespace
} // namespace tarvex_jsrt::modules
