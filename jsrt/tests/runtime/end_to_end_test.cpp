/*
 * Each test writes its scripts into a temporary folder, builds a runtime over that folder and
 * calls run_main, which loads and evaluates the main module. What the module leaves behind, such
 * as timers, runs in a later run_event_loop on the same io_context. Effects are read back from
 * outside the script: console lines and looked-up names collect in fixture vectors, and stored
 * items are read from the storage file. The tooling is started once for the suite and shared by
 * the runtimes, while everything else belongs to a single test.
 */
#include "harness.hpp"
#include "modules/file_loader.hpp"
#include "modules/specifier.hpp"
#include "modules/transpile_load.hpp"
#include "ops/async_op.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/media_type.hpp"
#include "typescript/tooling.hpp"
#include "web/local_storage.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A runtime as a session uses it: TypeScript modules from disk through the tooling, with
// source maps, an extension with an async op, the polyfilled built-ins, timers, localStorage and
// console, all driven through the event loop on an io_context.

namespace tarvex_jsrt::runtime {
namespace {

using namespace std::chrono_literals;
using tarvex_platform::Result;

// Bounds a hang. The stalled-await test also measures against half of it, to tell a prompt
// diagnosis from a run that merely timed out.
constexpr std::chrono::milliseconds kTimeout = 30s;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// text is flushed and closed when the statement ends, before a runtime reads it.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Local files, TypeScript ones transpiled, their source maps kept by URL.
class TranspilingLoader : public modules::ModuleLoader {
public:
    TranspilingLoader(std::shared_ptr<typescript::Tooling> tooling, std::filesystem::path base)
        : tooling_(std::move(tooling)), file_loader_(base) {}

    modules::ResolveResult resolve(std::string_view specifier, std::string_view referrer,
                                   modules::ResolutionKind kind) override {
        return file_loader_.resolve(specifier, referrer, kind);
    }

    // The file loader reads first, and only a finished, successful read of a type that needs
    // transpiling goes further. The transpile step is handed maps_, the same store that
    // source_map() searches when positions have to be translated.
    modules::LoadResponse load(const std::string& url, const std::optional<std::string>& referrer,
                               bool is_dynamic) override {
        modules::LoadResponse response = file_loader_.load(url, referrer, is_dynamic);
        // get_if gives null when the response holds something other than a finished result, so the
        // null test must come before `*read`, which in turn tells a failed load from a good one.
        // These responses go back unchanged.
        auto* read = std::get_if<modules::LoadResult>(&response);
        if (!read || !*read ||
            !typescript::needs_transpile(typescript::media_type_from_name(url))) {
            return response;
        }
        return modules::transpile_module_source(tooling_, maps_, std::move(**read));
    }

    // A URL without a stored map gives nullopt, as for a file that was never transpiled.
    std::optional<std::string> source_map(std::string_view url) override {
        auto found = maps_->find(url);
        if (found == maps_->end()) return std::nullopt;
        return found->second;
    }

private:
    std::shared_ptr<typescript::Tooling> tooling_;
    modules::FileModuleLoader file_loader_;
    std::shared_ptr<modules::SourceMapStore> maps_ = std::make_shared<modules::SourceMapStore>();
};

// The names the async op was asked about, in order.
using LookUps = std::shared_ptr<std::vector<std::string>>;

// The name is taken by value because it must live in the coroutine's frame across the 20 ms wait;
// a reference could dangle by the time the answer is built.
boost::asio::awaitable<std::string> look_up_later(std::string name) {
    boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor, 20ms);
    co_await wait.async_wait(boost::asio::use_awaitable);
    co_return name + " is a known world";
}

// This is a plain function that returns a coroutine, so the name is recorded at the call itself
// and not after the wait. The borrow of the op state ends on return, before the timer runs, and
// `call` is not needed later.
boost::asio::awaitable<std::string> op_look_up(ops::OpCall& call, std::string name) {
    auto look_ups = call.state().borrow<LookUps>();
    (**look_ups)->push_back(name);
    return look_up_later(std::move(name));
}

// The test and the op state share one vector through the LookUps pointer. The entry module imports
// the op under its registered name and publishes it as the frozen global `host`, which scripts
// call as host.lookUp(name).
Extension host_extension(LookUps look_ups) {
    return Extension{
        .name = "host",
        .ops = {ops::async_op<op_look_up>("op_look_up")},
        .modules = {{"ext:host/entry.js", "import { op_look_up } from 'ext:core/ops';\n"
                                          "Object.defineProperty(globalThis, 'host',"
                                          " { value: Object.freeze({ lookUp: op_look_up }) });"}},
        .entry_module = "ext:host/entry.js",
        .initialise_state = [look_ups](OpState& state) { state.put(look_ups); },
    };
}

struct ConsoleLine {
    web::ConsoleLevel level;
    std::string text;
    // Lets a whole vector of lines be compared at once, levels as well as texts.
    bool operator==(const ConsoleLine&) const = default;
};

class EndToEndTest : public ::testing::Test {
protected:
    // If the start fails, the assertion returns early and tooling_ stays null.
    static void SetUpTestSuite() {
        tooling_home_ = new tarvex_testing::TempDir();
        auto started = typescript::Tooling::start({.cache_folder = tooling_home_->path()});
        ASSERT_TRUE(started) << started.error().full_text();
        tooling_ = std::move(*started);
    }
    // The tooling goes first because its cache lies in the temporary folder deleted next.
    static void TearDownTestSuite() {
        tooling_.reset();
        delete tooling_home_;
    }

    // The console callback captures the fixture, so the runtime must not outlive it; the tests
    // keep it in a local variable. The text is copied because a string_view does not own its
    // characters.
    std::unique_ptr<Runtime> make_runtime() {
        return testing::make_runtime(
            io_, {.extensions = {host_extension(look_ups_)},
                  .loader = std::make_shared<TranspilingLoader>(tooling_, scripts_),
                  .webstorage_dir = home_.path() / "webstorage",
                  .console = [this](web::ConsoleLevel level, std::string_view text) {
                      console_.push_back({level, std::string(text)});
                  }});
    }

    std::expected<void, RunFailure> run_main(Runtime& runtime, std::string_view file) {
        return run_main_module(runtime, io_, modules::file_url_from_path(scripts_ / file),
                               std::nullopt, kTimeout);
    }

    static inline tarvex_testing::TempDir* tooling_home_ = nullptr;
    static inline std::shared_ptr<typescript::Tooling> tooling_;

    tarvex_testing::TempDir home_;
    // Built from home_, which therefore has to be declared before it.
    std::filesystem::path scripts_ = home_.path() / "scripts";
    boost::asio::io_context io_;
    LookUps look_ups_ = std::make_shared<std::vector<std::string>>();
    std::vector<ConsoleLine> console_;
};

TEST_F(EndToEndTest, ATypeScriptMainModuleRunsThroughTheLoopWithEveryEffect) {
    // The scores are unsorted on purpose: toSorted returns a new array, so the script prints 1,2,3
    // beside an untouched 3,1,2.
    write_file(scripts_ / "settings.json", R"({"world": "Tarvex", "scores": [3, 1, 2]})");
    write_file(scripts_ / "greeter.ts", "export interface Greeting {\n"
                                        "  text: string;\n"
                                        "}\n"
                                        "export function greet(name: string): Greeting {\n"
                                        "  return { text: `Hello, ${name}!` };\n"
                                        "}\n");
    // The 5 ms timer normally fires during the 20 ms op, but its line is printed after the op's
    // because the script awaits the op first. Awaiting a promise that has already settled still
    // yields its value. The closing dynamic import must give the very object of the static one,
    // not a second parse of the JSON.
    write_file(scripts_ / "main.ts",
               "import { greet, type Greeting } from './greeter.ts';\n"
               "import settings from './settings.json' with { type: 'json' };\n"
               "\n"
               "declare const host: { lookUp(name: string): Promise<string> };\n"
               "\n"
               "const scores: number[] = settings.scores;\n"
               "const sorted: number[] = scores.toSorted((a, b) => a - b);\n"
               "console.log(`sorted ${sorted.join(',')} kept ${scores.join(',')}`);\n"
               "\n"
               "const timer = Promise.withResolvers<string>();\n"
               "setTimeout(() => timer.resolve('timer fired'), 5);\n"
               "\n"
               "const greeting: Greeting = greet(settings.world);\n"
               "localStorage.setItem('last-greeting', greeting.text);\n"
               "console.info(greeting.text);\n"
               "\n"
               "const answer: string = await host.lookUp(settings.world);\n"
               "console.warn(`op answered: ${answer}`);\n"
               "console.log(await timer.promise);\n"
               "const again = await import('./settings.json', { with: { type: 'json' } });\n"
               "console.log(`one settings instance: ${again.default === settings}`);\n");
    auto runtime = make_runtime();
    ASSERT_TRUE(runtime);

    // Success here means that the top-level awaits have settled, so the lines printed after them
    // exist as well.
    auto ran = run_main(*runtime, "main.ts");
    ASSERT_TRUE(ran) << display_text(ran.error().error);
    auto looped = run_event_loop(*runtime, io_, kTimeout);
    ASSERT_TRUE(looped) << display_text(looped.error());

    const std::vector<ConsoleLine> expected = {
        {web::ConsoleLevel::Log, "sorted 1,2,3 kept 3,1,2"},
        {web::ConsoleLevel::Info, "Hello, Tarvex!"},
        {web::ConsoleLevel::Warn, "op answered: Tarvex is a known world"},
        {web::ConsoleLevel::Log, "timer fired"},
        {web::ConsoleLevel::Log, "one settings instance: true"},
    };
    EXPECT_EQ(console_, expected);
    EXPECT_EQ(*look_ups_, std::vector<std::string>{"Tarvex"});
    // Opens the storage file separately from the running script, which shows that setItem reached
    // the disk.
    auto storage =
        web::LocalStorage::open(home_.path() / "webstorage" / web::kLocalStorageFileName);
    ASSERT_TRUE(storage) << storage.error().full_text();
    auto stored = storage->get("last-greeting");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "Hello, Tarvex!");
}

// The throw sits in a timer callback, so the main module itself succeeds and the error surfaces
// from run_event_loop. Interfaces and type aliases leave no code behind, so the positions must be
// mapped back to the TypeScript text.
TEST_F(EndToEndTest, AnUncaughtExceptionShowsTheTypeScriptLines) {
    write_file(scripts_ / "failing.ts", "interface Failure {\n"
                                        "  reason: string;\n"
                                        "}\n"
                                        "\n"
                                        "type Reason = Failure['reason'];\n"
                                        "\n"
                                        "function explode(failure: Failure): never {\n"
                                        "  const reason: Reason = failure.reason;\n"
                                        "  throw new Error(`boom: ${reason}`);\n"
                                        "}\n"
                                        "\n"
                                        "setTimeout(() => explode({ reason: 'late' }), 0);\n");
    auto runtime = make_runtime();
    ASSERT_TRUE(runtime);
    ASSERT_TRUE(run_main(*runtime, "failing.ts"));

    auto looped = run_event_loop(*runtime, io_, kTimeout);
    ASSERT_FALSE(looped);
    const std::string url = modules::file_url_from_path(scripts_ / "failing.ts");
    EXPECT_EQ(display_text(looped.error()), "Uncaught Error: boom: late\n"
                                            "    at explode (" +
                                                url + ":9:9)\n    at " + url + ":12:18");
}

// The promise has no resolver and no timer or op is pending, so waiting longer could not help.
TEST_F(EndToEndTest, ATopLevelAwaitThatCannotSettleIsReportedAsStalled) {
    write_file(scripts_ / "stalled.ts", "const never: Promise<void> = new Promise(() => {});\n"
                                        "await never;\n");
    auto runtime = make_runtime();
    ASSERT_TRUE(runtime);
    const auto started = std::chrono::steady_clock::now();
    auto ran = run_main(*runtime, "stalled.ts");
    ASSERT_FALSE(ran);
    // The stage tells that the module loaded and compiled, and failed only while it was being
    // evaluated.
    EXPECT_EQ(ran.error().stage, FailureStage::Evaluation);
    EXPECT_EQ(display_text(ran.error().error),
              "top-level await stalled: the module is still waiting, but nothing is left that "
              "could settle it");
    EXPECT_LT(std::chrono::steady_clock::now() - started, kTimeout / 2);
}

} // namespace
} // namespace tarvex_jsrt::runtime
