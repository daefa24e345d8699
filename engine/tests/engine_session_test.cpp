/*
 * Runs whole sessions on the runtime thread with a real script engine and checks them from
 * outside, by the lines the main pane shows and by what the game server receives. Each test first
 * writes modules, a lock file or package data under the home folder, then calls use_engine(), then
 * start(), and waits with run_until for the expected lines. use_engine() has to come before
 * start(), because it puts the engine factory into the start parameters. Packages come from fake
 * providers and package lists, and their code reports back by throwing uncaught errors, whose text
 * reaches the pane.
 */
#include "engine.hpp"
#include "engine_harness.hpp"
#include "fake_provider.hpp"
#include "isolate_storage.hpp"
#include "modules/specifier.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "testing/http_server.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace tarvex_engine {

using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace {

using tarvex_script::package_provider::ProvidedPackage;
using tarvex_script::testing::FakeProvider;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::write_file;

constexpr SessionId kEngineSession = 52;

// Canned answers for the package questions the main isolate asks. A test fills the public fields
// before the session starts and afterwards reads `resolved` to see what was asked for.
class FakeLists : public PackageLists {
public:
    std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
    package_params() const override {
        return params;
    }
    std::vector<std::pair<std::string, std::string>> min_client_versions() const override {
        return minimums;
    }
    // Hands the notices over once: the exchange leaves the list empty, so a second call, for
    // instance by an engine built on a reload, gets none.
    std::vector<PackageUpdateNotice> take_update_notices() override {
        return std::exchange(updates, {});
    }
    std::vector<PackageCoexistenceNotice> take_coexistence_notices() override { return {}; }
    bool is_local_package(const tarvex_script::module_loader::PackageRef&) const override {
        return false;
    }
    boost::asio::awaitable<void>
    resolve_package_set(std::vector<std::string> specifiers,
                        std::map<std::string, std::string> pinned) override {
        // Keeps the arguments of each call as one entry, so a test can check both how often a set
        // was resolved and with which specifiers. The co_return below makes this a coroutine; it
        // finishes without waiting for anything.
        resolved.emplace_back(std::move(specifiers), std::move(pinned));
        co_return;
    }
    // Only the main isolate reads these lists; sandboxed ones choose no version.
    boost::asio::awaitable<std::expected<std::string, package_state::VersionSelectionError>>
    select_package_version(std::string,
                           tarvex_records::script_packages::PackagePermissions) override {
        co_return std::unexpected(package_state::VersionSelectionError{});
    }

    std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
        params;
    std::vector<std::pair<std::string, std::string>> minimums;
    std::vector<PackageUpdateNotice> updates;
    std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>> resolved;
};

// A package with a single module, index.js, that holds the given code.
ProvidedPackage package(std::string owner, std::string name, std::string version,
                        std::string code) {
    ProvidedPackage made{
        .owner = std::move(owner), .name = std::move(name), .version = std::move(version)};
    made.modules = {{"index.js", std::move(code)}};
    return made;
}

// Package code that reports, as an uncaught error, what its isolate may reach. Errors of two
// isolates in one poll show only the first, so each package reports after its own delay.
std::string probing_code(std::string_view label, const std::string& inside,
                         const std::string& outside, int delay_ms) {
    // allSettled fulfils even when an import is refused, so one message carries both outcomes, as
    // in "empty: inside rejected, outside rejected, storage null". The label and the two URLs go
    // unescaped into single-quoted literals, so none of them may hold an apostrophe or a
    // backslash.
    return "Promise.allSettled([import('" + inside + "'), import('" + outside +
           "')]).then(([a, b]) => setTimeout(() => { throw new Error('" + std::string(label) +
           ": inside ' + a.status + ', outside ' + b.status + ', storage ' + "
           "localStorage.getItem('who')); }, " +
           std::to_string(delay_ms) + "));";
}

// A session on its runtime thread whose scripts are built by the real engine. It derives from the
// runtime thread fixture, not from ToolingSuite, and so borrows that suite's static tooling.
class ScriptSessionTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    ScriptSessionTest() : RuntimeThreadTest(kEngineSession) {}

    // Forwarded by hand, since ToolingSuite is no base of this class. use_engine() copies
    // `tooling_` into the config, so the tooling must be running before a test body begins.
    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    // The server's own folder, where the tests put modules, the lock file and logs.
    std::filesystem::path server() const { return home_.path() / "ice"; }

    // Prepares the engine the session will build. The key of `providers` is "main" for the main
    // isolate or "owner/name" for a package with an isolate of its own. Call it before start().
    void use_engine(std::map<std::string, std::shared_ptr<FakeProvider>> providers) {
        main_lists_ = std::make_shared<FakeLists>();
        // carol/needs demands a value for `host`, and no test sets one, so the package is held
        // back wherever a lock file lists it.
        main_lists_->params = {
            {"tarvex://carol/needs",
             {tarvex_records::script_packages::PackageParameter{.key = "host", .required = true}}}};
        main_lists_->minimums = {{"tarvex://dave/newer", "99.0.0"}};
        main_lists_->updates = {{"tarvex://alice/tools", "0.9.0", "1.0.0"}};
        EngineConfig config{.entries = api_entry_modules(),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(5)};
        // A local copy of the pointer for the lambda to capture. The factory then shares ownership
        // of the lists instead of reaching through the fixture, while the test still sees the same
        // object by `main_lists_`.
        auto lists = main_lists_;
        config.provider_factory =
            [providers = std::move(providers),
             lists](const std::optional<tarvex_script::module_loader::PackageRef>& package) {
                // No package means the main isolate. A sandboxed one such as bob/boxed gives the
                // key "bob/boxed".
                const std::string key = package ? package->owner + "/" + package->name : "main";
                // A key without an entry yields a null provider, so use_engine({}) serves tests
                // that load no package. Only the main isolate is given the lists. The map is held
                // by the lambda, so repeated calls for one key return the same provider.
                auto found = providers.find(key);
                return IsolatePackages{.provider =
                                           found == providers.end() ? nullptr : found->second,
                                       .lists = package ? nullptr : lists};
            };
        start_->build_scripts = script_engine_factory(std::move(config));
    }

    std::shared_ptr<FakeLists> main_lists_;
};

// One lock file takes packages down each path: tools runs in the main isolate, boxed in its own,
// needs and newer are held back with a notice, and off is disabled. The reload at the end must
// build the scripts again without touching the connection.
TEST_F(ScriptSessionTest, ModulesAndPackagesLoadProblemsShowAndAReloadBuildsAgain) {
    // The type annotation makes this a module that has to be transpiled, yet the place expected
    // below, a.ts:2:26, is the author's own: on the second line `new Error` begins at column 26.
    write_file(server() / "modules" / "a.ts",
               "const n: number = 1;\nsetTimeout(() => { throw new Error('main timer ' + n); }, "
               "20);\n");
    write_file(server() / "modules" / "b.js", "localStorage.setItem('who', 'main');\n");
    // Sits among the modules but is not one: the expected count stays at two, a.ts and b.js.
    write_file(server() / "modules" / "notes.json", "{}");
    write_file(server() / "tarvex.lock.json",
               R"({"packages": [
                 {"specifier": "tarvex://alice/tools", "mode": {"mode": "auto"}, "trusted": true},
                 {"specifier": "tarvex://bob/boxed", "mode": {"mode": "auto"}, "trusted": false},
                 {"specifier": "tarvex://carol/needs", "mode": {"mode": "auto"}, "trusted": true},
                 {"specifier": "tarvex://dave/newer", "mode": {"mode": "auto"}, "trusted": true},
                 {"specifier": "tarvex://erin/off", "mode": {"mode": "auto"}, "enabled": false}
               ]})");
    auto main = std::make_shared<FakeProvider>();
    main->add(package("alice", "tools", "1.0.0", "globalThis.tools = 1;"));
    // Errors of two isolates in one poll show only the first: under load two 20 ms timers can
    // meet in one poll, so the package's fires well after the main one.
    auto boxed = std::make_shared<FakeProvider>();
    boxed->add(package("bob", "boxed", "2.0.0",
                       "setTimeout(() => { throw new Error('boxed timer'); }, 400);"));
    use_engine({{"main", main}, {"bob/boxed", boxed}});
    start();
    connect();

    // Waits for the two timers as well as the load notice, because they fire only after loading.
    // The count of two covers both isolates: tools from the main one and boxed from its own.
    ASSERT_TRUE(run_until([&] {
        return main_.shows("Loaded 2 packages: tools@1.0.0, boxed@2.0.0.") &&
               main_.shows("  main timer 1") && main_.shows("  boxed timer");
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    EXPECT_TRUE(main_.shows("Loaded 2 script modules."));
    EXPECT_TRUE(main_.shows("[package] needs not loaded: required param(s) host are unset \u2014 "
                            "configure them in settings"));
    EXPECT_THAT(main_.lines, Contains(HasSubstr("[package] newer not loaded \u2014 ")));
    EXPECT_TRUE(main_.shows("[package] tools updated 0.9.0 \u2192 1.0.0"));
    EXPECT_TRUE(main_.shows("a.ts \u2014 uncaught Error:"));
    EXPECT_TRUE(main_.shows("  at a.ts:2:26"));
    // One resolve for the whole set, in lock file order. It holds the trusted packages, including
    // needs and newer, which are held back later; boxed is missing as untrusted and off as
    // disabled.
    ASSERT_EQ(main_lists_->resolved.size(), 1u);
    EXPECT_EQ(main_lists_->resolved[0].first,
              (std::vector<std::string>{"tarvex://alice/tools", "tarvex://carol/needs",
                                        "tarvex://dave/newer"}));

    // The prompt must be in the pane before the reload is sent, since the check below looks at the
    // line that follows it.
    server_.send_prompt("HP> ");
    ASSERT_TRUE(run_until([&] { return server_.script_done() && main_.shows("HP> "); }));
    send(action::Reload{});
    ASSERT_TRUE(run_until([&] {
        // Counts instead of asking shows(), which the notice of the first build would already
        // satisfy.
        return std::count(main_.lines.begin(), main_.lines.end(), "Loaded 2 script modules.") == 2;
    }));
    const auto prompt = std::find(main_.lines.begin(), main_.lines.end(), "HP> ");
    ASSERT_NE(prompt, main_.lines.end());
    // There is a line after the prompt, because the second load notice has already arrived. The
    // reload notice has to start on a line of its own, directly below the prompt.
    EXPECT_EQ(*std::next(prompt), "Reloading scripts...");
    EXPECT_FALSE(server_.client_closed());
    // Still the one connect from the start: the reload did not reconnect.
    EXPECT_EQ(connected_events_, 1);
}

// Two packages try the same imports with different grants, and a third fails while loading. No
// connection is made, since scripts load with start() alone.
TEST_F(ScriptSessionTest, SandboxedPackagesReachOnlyWhatTheirGrantsAllow) {
    const std::string outside =
        tarvex_jsrt::modules::file_url_from_path(home_.path() / "outside.js");
    // The file exists, so a rejected import of it means the access was refused, not that nothing
    // was found.
    write_file(home_.path() / "outside.js", "export default 1;");
    // Stored by the main isolate under the key the packages read. The null they report shows that
    // their storage is separate from it.
    write_file(server() / "modules" / "b.js", "localStorage.setItem('who', 'main');\n");
    auto data_of = [&](std::string_view name) {
        return package_isolate_storage_dir(server(), "bob", name) / "data";
    };
    // Both packages have the same file in their data folder, which leaves the read grant as the
    // only difference between them.
    write_file(data_of("empty") / "ok.js", "export default 1;");
    write_file(data_of("reader") / "ok.js", "export default 1;");
    // No entry is marked trusted, so each package runs in its own isolate and asks for the
    // provider under its own key. Only reader has a consented read of $DATA.
    write_file(server() / "tarvex.lock.json",
               R"({"packages": [
                 {"specifier": "tarvex://bob/empty", "mode": {"mode": "auto"}},
                 {"specifier": "tarvex://bob/reader", "mode": {"mode": "auto"},
                  "consented_permissions": {"read": ["$DATA", "$DATA/notes"]}},
                 {"specifier": "tarvex://bob/broken", "mode": {"mode": "auto"}}
               ]})");
    std::map<std::string, std::shared_ptr<FakeProvider>> providers{
        {"main", std::make_shared<FakeProvider>()}};
    int delay_ms = 0;
    for (const std::string name : {"empty", "reader"}) {
        auto provider = std::make_shared<FakeProvider>();
        const std::string inside =
            tarvex_jsrt::modules::file_url_from_path(data_of(name) / "ok.js");
        provider->add(package("bob", name, "1.0.0", probing_code(name, inside, outside, delay_ms)));
        // The first package reports without delay and the second after 300 ms, which keeps their
        // errors out of the same poll.
        delay_ms += 300;
        providers.emplace("bob/" + name, provider);
    }
    auto broken = std::make_shared<FakeProvider>();
    // Throws while the module is evaluated, so its load fails. It must be missing from the list of
    // loaded packages without stopping the other two.
    broken->add(package("bob", "broken", "1.0.0", "throw new Error('second package threw');"));
    providers.emplace("bob/broken", broken);
    use_engine(std::move(providers));
    start();

    ASSERT_TRUE(run_until([&] {
        return main_.shows("  empty: inside rejected, outside rejected, storage null") &&
               main_.shows("  reader: inside fulfilled, outside rejected, storage null");
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    EXPECT_THAT(main_.lines,
                Contains(HasSubstr("[package] broken failed to load \u2014 failed to evaluate "
                                   "tarvex module set: ")));
    EXPECT_TRUE(main_.shows("Loaded 2 packages: empty@1.0.0, reader@1.0.0."));
    // The failed package keeps its folders until it is uninstalled.
    EXPECT_TRUE(std::filesystem::exists(package_isolate_storage_dir(server(), "bob", "broken")));
}

// A failed engine build must cost the session only its scripts: it still connects, and a reload
// can repair it.
TEST_F(ScriptSessionTest, AnEngineThatCannotBeBuiltLeavesTheSessionConnectedUntilAReload) {
    // A file where the server folder belongs: the main runtime has no data folder.
    write_file(server(), "not a folder");
    use_engine({});
    start();
    connect();
    // Waits for both the connection and the failure notice, whichever comes first.
    ASSERT_TRUE(run_until([&] {
        return connected_events_ == 1 &&
               std::any_of(main_.lines.begin(), main_.lines.end(), [](const std::string& line) {
                   return line.starts_with("Failed to create JS runtime: ");
               });
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));

    // The file has to go first: write_file creates directories at and below this same path, which
    // cannot work while a plain file stands there.
    std::filesystem::remove(server());
    write_file(server() / "modules" / "a.js", "globalThis.a = 1;");
    send(action::Reload{});
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 script module."); }));
    // A command still reaches the game after the repair, and it is the only line the server has
    // received.
    send(action::CommandInput{SharedText("look")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 1; }));
    EXPECT_FALSE(server_.client_closed());
}

// A script waiting on the network must not hold up the game's output on the same runtime thread.
TEST_F(ScriptSessionTest, GameLinesKeepFlowingWhileAScriptsFetchTakesFiveSeconds) {
    constexpr auto kSlow = std::chrono::seconds(5);
    tarvex_testing::HttpServer web;
    web.route("GET", "/slow", tarvex_testing::HttpReply{.body = "slow answer", .delay = kSlow});
    // Braces of the script are doubled for fmt::format; the single pair takes the URL. The answer
    // is thrown as an error, which is how it gets into the pane.
    write_file(server() / "modules" / "a.js",
               fmt::format("fetch('{}').then((r) => r.text()).then((t) => {{ throw new "
                           "Error('fetched ' + t); }});\n",
                           web.url("/slow")));
    use_engine({});
    start();
    connect();
    const auto fetched = [&] {
        return std::any_of(main_.lines.begin(), main_.lines.end(), [](const std::string& line) {
            return line.find("fetched slow answer") != std::string::npos;
        });
    };
    // Waiting until the web server has the request means the five seconds are already running when
    // `asked` is taken.
    ASSERT_TRUE(run_until([&] {
        return main_.shows("Loaded 1 script module.") && !web.requests().empty();
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    const auto asked = std::chrono::steady_clock::now();

    // Eight lines over four seconds, each shown while the fetch still waits.
    for (int i = 1; i <= 8; ++i) {
        const std::string line = fmt::format("line {} of the fight", i);
        server_.send_line(line);
        ASSERT_TRUE(run_until([&] { return main_.shows(line); })) << line;
        EXPECT_FALSE(fetched()) << line;
        // Paces the lines by fixed points after `asked`, so delays do not add up: the first is due
        // at 500 ms and the eighth at 4000 ms, a second before the answer. Waiting through
        // run_until keeps the test's own loop turning meanwhile.
        const auto next = asked + std::chrono::milliseconds(500 * i);
        ASSERT_TRUE(run_until([&] { return std::chrono::steady_clock::now() >= next; }));
    }
    // On a very slow machine the loop could outlast the fetch, and then the lines would prove
    // nothing about waiting.
    ASSERT_LT(std::chrono::steady_clock::now() - asked, kSlow) << "the lines came too late to tell";

    ASSERT_TRUE(run_until(fetched)) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // `asked` is taken a little after the request arrived, so the measured wait may fall short of
    // five seconds; 500 ms are allowed for that, making 4.5 s the least that passes.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kSlow - std::chrono::milliseconds(500));
}

// An event chain that reaches the recursion limit leaves no depth behind: a timer and a promise
// job it started begin chains of their own.
TEST_F(ScriptSessionTest, WorkAChainAtItsDepthLimitLeavesBehindStartsAtDepthZero) {
    // The handler of `loop` emits `loop` again, so the chain deepens until the emit at the limit
    // is dropped, with `rounds` equal to the limit. The timers and the promise job are started
    // there. If they kept the chain's depth, their `later` events would be dropped too and the
    // lines awaited below would not appear. `{0}` takes the limit; the script's own braces are
    // doubled.
    write_file(server() / "modules" / "chain.js",
               fmt::format("import {{ createEvent, echo }} from 'tarvex:core';\n"
                           "const loop = createEvent('loop');\n"
                           "const later = createEvent('later');\n"
                           "let rounds = 0;\n"
                           "const user = __tarvex_interop_consumer('user');\n"
                           "user.event('later').on((from) => echo('later arrived from ' + from));\n"
                           "user.event('loop').on(() => {{\n"
                           "  rounds++;\n"
                           "  loop.emit(rounds);\n"
                           "  if (rounds !== {0}) return;\n"
                           "  setTimeout(() => echo('the chain ended at ' + rounds), 0);\n"
                           "  setTimeout(() => later.emit('a timer'), 0);\n"
                           "  Promise.resolve().then(() => later.emit('a promise job'));\n"
                           "}});\n"
                           "loop.emit(0);\n",
                           tarvex_core::session::runtime::store::kMaxDeliveryDepth));
    use_engine({});
    start();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("later arrived from a timer") &&
               main_.shows("later arrived from a promise job");
    })) << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // The emit at the limit was dropped: the chain went no further.
    EXPECT_TRUE(main_.shows(fmt::format("the chain ended at {}",
                                        tarvex_core::session::runtime::store::kMaxDeliveryDepth)));
}

// The session log keeps what the game and the player said, and why a package is not running,
// which the program's log keeps too; the engine's other notices show in the pane only.
TEST_F(ScriptSessionTest, TheLogsKeepWhyAPackageIsNotRunningAndNoOtherEngineNotice) {
    // Taken before the session starts, because the first call installs the recorder, and messages
    // logged earlier would not be in it.
    const tarvex_testing::LogRecorder& program_log = testing_support::log_recorder();
    // Made up front, so the directory iteration below, which throws on a missing folder, has one
    // to read.
    std::filesystem::create_directories(server() / "logs");
    write_file(server() / "modules" / "a.js", "globalThis.a = 1;");
    write_file(server() / "tarvex.lock.json",
               R"({"packages": [
                 {"specifier": "tarvex://carol/needs", "mode": {"mode": "auto"}, "trusted": true}
               ]})");
    use_engine({});
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 script module."); }));
    server_.send_line("the gate opens");
    ASSERT_TRUE(run_until([&] { return main_.shows("the gate opens"); }));
    send(action::Close{});
    // The logs are read only once the runtime thread has ended, so it writes nothing more while
    // they are examined.
    ASSERT_TRUE(joins_within_deadline());

    std::string logged;
    // Joins every file in the folder, which spares the test from knowing how the logs are named.
    for (const auto& entry : std::filesystem::directory_iterator(server() / "logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        logged.append(std::istreambuf_iterator<char>(in), {});
    }
    const std::string not_running = "[package] needs not loaded: required param(s) host are unset";
    EXPECT_NE(logged.find("the gate opens"), std::string::npos) << logged;
    EXPECT_NE(logged.find(not_running), std::string::npos) << logged;
    // The pane did show this notice, as awaited above, so its absence here means it was kept out
    // of the log and not that it was never given.
    EXPECT_EQ(logged.find("Loaded 1 script module."), std::string::npos) << logged;
    EXPECT_THAT(program_log.matching(not_running), Not(IsEmpty()));
}

} // namespace
} // namespace tarvex_engine
