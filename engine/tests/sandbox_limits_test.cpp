#include "engine.hpp"
#include "engine_harness.hpp"
#include "fake_provider.hpp"
#include "logging/log.hpp"
#include "module_set.hpp"
#include "ops/op_binding.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <thread>

namespace tarvex_engine {

using tarvex_core::session::LinkSpan;
using tarvex_core::session::LinkTarget;
using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::SessionEvent;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace event = tarvex_core::session::runtime::event;
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_script::package_provider::ProvidedPackage;
using tarvex_script::testing::FakeProvider;
using testing_support::write_file;
using Clock = std::chrono::steady_clock;

constexpr SessionId kSandboxSession = 61;

// Counts the log records of packages' console output, for every test of the process.
class ConsoleCounter final : public logging::Logger {
public:
    void write(const logging::Record& record) override {
        if (record.message.find("console of ") != std::string_view::npos) ++console_lines;
    }
    void flush() override {}

    static inline std::atomic<std::size_t> console_lines{0};
};

// Installed once; false when another back end got there first.
bool console_counter_installed() {
    static const bool installed = [] {
        if (!logging::install_logger(std::make_unique<ConsoleCounter>())) return false;
        logging::set_max_level(logging::Level::Info);
        return true;
    }();
    return installed;
}

ProvidedPackage package(std::string name, std::string code) {
    ProvidedPackage made{.owner = "bob", .name = std::move(name), .version = "1.0.0"};
    made.modules = {{"index.js", std::move(code)}};
    return made;
}

// A package that loads at once.
constexpr std::string_view kQuickTopLevel = "import { echo } from 'tarvex:core';\n"
                                            "echo('quick loaded');\n";

class SandboxLimitsTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    explicit SandboxLimitsTest(SessionId id = kSandboxSession) : RuntimeThreadTest(id) {}

    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    std::filesystem::path server() const { return home_.path() / "ice"; }

    // Installs `packages`, each consented with `capabilities` (a capability block), and builds
    // the session's engine over them.
    void install(const std::vector<ProvidedPackage>& packages, std::string_view capabilities) {
        std::map<std::string, std::shared_ptr<FakeProvider>> providers;
        for (const ProvidedPackage& made : packages) {
            auto provider = std::make_shared<FakeProvider>();
            provider->add(made);
            providers.emplace("bob/" + made.name, provider);
        }
        consent(packages, capabilities);
        EngineConfig config{.entries = api_entry_modules(),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(30)};
        config.provider_factory =
            [providers = std::move(providers)](
                const std::optional<tarvex_script::module_loader::PackageRef>& package) {
                if (!package) return IsolatePackages{};
                auto found = providers.find(package->owner + "/" + package->name);
                return IsolatePackages{.provider =
                                           found == providers.end() ? nullptr : found->second,
                                       .lists = nullptr};
            };
        start_->build_scripts = script_engine_factory(std::move(config));
    }

    // Writes the lock: each package consented with `capabilities`; the next build reads it.
    void consent(const std::vector<ProvidedPackage>& packages, std::string_view capabilities) {
        std::string entries;
        for (const ProvidedPackage& made : packages) {
            if (!entries.empty()) entries += ",";
            entries += fmt::format(R"({{"specifier": "tarvex://bob/{}", "mode": {{"mode": "auto"}},
                 "consented_permissions": {{"tarvex": {}}}}})",
                                   made.name, capabilities);
        }
        write_file(server() / "tarvex.lock.json", "{\"packages\": [" + entries + "]}");
    }

    void limit(std::string_view limits) {
        write_file(home_.path() / "settings.json",
                   fmt::format(R"({{"script_limits": {}}})", limits));
    }

    std::size_t count_of(std::string_view line) const {
        return static_cast<std::size_t>(std::count(main_.lines.begin(), main_.lines.end(), line));
    }

    std::string shown() const { return fmt::format("{}", fmt::join(main_.lines, "\n")); }

    // The hotkeys the GUI was told of, by key, and every link shown, as the GUI gets them.
    void on_event(const SessionEvent& told) override {
        if (const auto* added = std::get_if<event::HotkeyAdded>(&told)) {
            hotkeys_[added->definition.key] = added->hotkey_id;
        } else if (const auto* removed = std::get_if<event::HotkeyRemoved>(&told)) {
            removed_hotkeys_.push_back(removed->hotkey_id);
        } else if (std::holds_alternative<event::PaneOpened>(told)) {
            ++panes_opened_;
        } else if (std::holds_alternative<event::PaneRemoved>(told)) {
            ++panes_removed_;
        } else if (const auto* batch = std::get_if<event::OutputBatch>(&told)) {
            for (const BufferUpdate& update : *batch->updates) {
                if (!update.line) continue;
                for (const LinkSpan& link : update.line->links)
                    if (const auto* command =
                            std::get_if<LinkTarget::ScriptCommand>(&link.target.value))
                        send_links_.push_back(*command);
            }
        }
    }

    // What the GUI does with a click on a script's send link.
    void click(const LinkTarget::ScriptCommand& link) {
        send(action::CommandInput{.text = link.command, .link_isolate = link.isolate});
    }

    // The server's lines from `from` on.
    [[nodiscard]] std::vector<std::string> heard_since(std::size_t from) const {
        const std::vector<std::string>& lines = server_.lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                lines.end()};
    }

    // Types `count` commands, one every 50 ms, and gives for each the milliseconds from its
    // send to its arrival on the server's clock, in order; fewer when some did not arrive.
    std::vector<double> typed_command_delays(int count) {
        constexpr auto kEvery = std::chrono::milliseconds(50);
        const std::size_t before = server_.lines().size();
        std::vector<Clock::time_point> sent;
        for (int n = 0; n < count; ++n) {
            sent.push_back(Clock::now());
            send(action::CommandInput{SharedText(fmt::format("probe {}", n))});
            (void)run_until([&] { return Clock::now() >= sent.back() + kEvery; });
        }
        (void)run_until(
            [&] { return server_.lines().size() >= before + static_cast<std::size_t>(count); });
        std::vector<double> delays;
        for (std::size_t n = 0; n < sent.size() && before + n < server_.lines().size(); ++n) {
            EXPECT_EQ(server_.lines()[before + n], fmt::format("probe {}", n));
            delays.push_back(std::chrono::duration<double, std::milli>(
                                 server_.line_arrivals()[before + n] - sent[n])
                                 .count());
        }
        return delays;
    }

    // Connects and gives the milliseconds from the connect to the server's accept, on the
    // server's clock.
    double connect_delay() {
        std::optional<Clock::time_point> accepted;
        server_.run([&] { accepted = Clock::now(); });
        const auto sent = Clock::now();
        connect();
        EXPECT_TRUE(run_until([&] { return accepted && connected_events_ == 1; }));
        if (!accepted) return std::numeric_limits<double>::infinity();
        return std::chrono::duration<double, std::milli>(*accepted - sent).count();
    }

    // Starts `slow` beside the quick package and, once the quick one has loaded with `slow`
    // still loading (and showing `started`, when given), reloads; when the reload was sent, once
    // the quick one loaded again.
    std::optional<Clock::time_point> reload_while_loading(ProvidedPackage slow,
                                                          std::string_view started = {}) {
        install({std::move(slow), package("quick", std::string(kQuickTopLevel))},
                R"({"session": ["echo"]})");
        start();
        connect();
        if (!run_until([&] {
                return main_.shows("quick loaded") && (started.empty() || main_.shows(started));
            }))
            return std::nullopt;
        const auto reloaded = Clock::now();
        send(action::Reload{});
        if (!run_until([&] { return count_of("quick loaded") == 2; })) return std::nullopt;
        return reloaded;
    }

    // The milliseconds from `from` until the session shows `line`; nothing after 20 s.
    std::optional<double> time_to(Clock::time_point from, std::string_view line) {
        for (int wait = 0; wait < 2; ++wait)
            if (run_until([&] { return main_.shows(line); }))
                return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        return std::nullopt;
    }

    std::map<std::string, std::uint64_t> hotkeys_;
    std::vector<std::uint64_t> removed_hotkeys_;
    int panes_opened_ = 0;
    int panes_removed_ = 0;
    std::vector<LinkTarget::ScriptCommand> send_links_;

    // A game line and a typed command both go through, the command within `within`.
    void expect_session_answers(std::string_view game_line, std::chrono::milliseconds within) {
        server_.send_line(game_line);
        ASSERT_TRUE(run_until([&] { return main_.shows(game_line); })) << shown();
        const std::string command = fmt::format("look {}", game_line.size());
        const std::size_t before = server_.lines().size();
        const auto typed = Clock::now();
        send(action::CommandInput{SharedText(command)});
        ASSERT_TRUE(run_until(
            [&] { return server_.lines().size() > before && server_.lines().back() == command; }));
        EXPECT_LT(Clock::now() - typed, within) << command;
    }
};

// A session of a test's own, beside the test's; the suite's tooling serves both.
class SideSession : public SandboxLimitsTest {
public:
    explicit SideSession(SessionId id) : SandboxLimitsTest(id) {}
    void TestBody() override {}
    using SandboxLimitsTest::connect;
    using SandboxLimitsTest::connect_delay;
    using SandboxLimitsTest::connected_events_;
    using SandboxLimitsTest::install;
    using SandboxLimitsTest::main_;
    using SandboxLimitsTest::run_until;
    using SandboxLimitsTest::send;
    using SandboxLimitsTest::server_;
    using SandboxLimitsTest::start;
    using SandboxLimitsTest::typed_command_delays;
};

// A package that keeps as many timers live as it may, each refilled as it fires, with promise
// jobs between them; it tells how many have fired five times a second.
constexpr std::string_view kTimerStorm =
    "import { echo } from 'tarvex:core';\n"
    "let fired = 0;\n"
    "const tick = () => { fired++; queueMicrotask(() => { fired += 0; }); setTimeout(tick, 0); };\n"
    "setInterval(() => echo('storm fired ' + fired), 200);\n"
    "let live = 1;\n"
    "for (;;) { try { setTimeout(tick, 0); live++; } catch { break; } }\n"
    "echo('storm live ' + live);\n";

// The highest count a storm line showed so far.
std::uint64_t storm_fired(const std::vector<std::string>& lines) {
    std::uint64_t fired = 0;
    for (const std::string& line : lines)
        if (line.starts_with("storm fired "))
            fired = std::max<std::uint64_t>(fired, std::stoull(line.substr(12)));
    return fired;
}

// The median and the worst of `delays`.
std::pair<double, double> median_and_worst(std::vector<double> delays) {
    std::ranges::sort(delays);
    return {delays[delays.size() / 2], delays.back()};
}

// The delays of `count` commands typed into a session of its own without packages.
std::vector<double> delays_without_packages(SessionId id, int count) {
    SideSession without(id);
    without.start();
    without.connect();
    EXPECT_TRUE(without.run_until([&] { return without.connected_events_ == 1; }));
    return without.typed_command_delays(count);
}

TEST_F(SandboxLimitsTest, TypedCommandsReachTheServerAsSoonDuringATimerStormAsWithoutIt) {
    constexpr int kCommands = 20;
    const std::vector<double> quiet = delays_without_packages(kSandboxSession + 1, kCommands);
    ASSERT_EQ(quiet.size(), std::size_t{kCommands});

    install({package("storm", std::string(kTimerStorm))}, R"({"session": ["echo"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return connected_events_ == 1 && main_.shows("storm live 10000") &&
               storm_fired(main_.lines) > 10'000;
    })) << shown();
    const std::uint64_t fired_before = storm_fired(main_.lines);
    const std::vector<double> stormy = typed_command_delays(kCommands);
    ASSERT_EQ(stormy.size(), std::size_t{kCommands});
    const auto [quiet_median, quiet_worst] = median_and_worst(quiet);
    const auto [storm_median, storm_worst] = median_and_worst(stormy);
    const std::string figures = fmt::format("without: median {} ms, worst {} ms; storm: {}",
                                            quiet_median, quiet_worst, fmt::join(stormy, ", "));
    RecordProperty("delays", figures);
    EXPECT_LT(storm_median, quiet_median + 100.0) << figures;
    EXPECT_LT(storm_worst, quiet_worst + 250.0) << figures;
    // The storm went on meanwhile, a round of its timers many times over, and no poll of it
    // ran into the time limit.
    ASSERT_TRUE(run_until([&] { return storm_fired(main_.lines) > fired_before + 50'000; }))
        << shown();
    EXPECT_EQ(std::count_if(main_.lines.begin(), main_.lines.end(),
                            [](const std::string& line) { return line.starts_with("[package]"); }),
              0)
        << shown();
}

// Packages whose script, soon after their load, holds their isolate for seconds at a time: an
// endless chain of promise jobs (until the 2 s stop) from a timer or from an alias's callback,
// and timer callbacks busy for 1.5 s each with a short gap between. Each has an alias whose
// callback answers with a command.
constexpr std::string_view kPromiseStorm =
    "import { createAlias, echo } from 'tarvex:core';\n"
    "createAlias('^mine$', () => 'mine answered', { name: 'mine' });\n"
    "const hop = () => Promise.resolve().then(hop);\n"
    "const skip = () => queueMicrotask(skip);\n"
    "setTimeout(() => { hop(); skip(); }, 100);\n"
    "echo('storm armed');\n";
constexpr std::string_view kStormFromAlias =
    "import { createAlias, echo } from 'tarvex:core';\n"
    "createAlias('^mine$', () => 'mine answered', { name: 'mine' });\n"
    "const hop = () => Promise.resolve().then(hop);\n"
    "createAlias('^storm$', () => { hop(); }, { name: 'storm' });\n"
    "echo('alias armed');\n";
constexpr std::string_view kBusyCallbacks =
    "import { createAlias, echo } from 'tarvex:core';\n"
    "createAlias('^mine$', () => 'mine answered', { name: 'mine' });\n"
    "setInterval(() => { const until = Date.now() + 1500; while (Date.now() < until) {} }, 10);\n"
    "echo('busy armed');\n";

TEST_F(SandboxLimitsTest, TypedCommandsReachTheServerWhileAPackageHoldsItsIsolateForSeconds) {
    constexpr int kCommands = 10;
    const std::vector<double> quiet = delays_without_packages(kSandboxSession + 3, kCommands);
    ASSERT_EQ(quiet.size(), std::size_t{kCommands});
    const auto [quiet_median, quiet_worst] = median_and_worst(quiet);

    struct Case {
        std::string_view name;
        std::string_view code;
        std::string_view armed;
        // Typed first, to set the package going.
        std::string_view first;
    };
    constexpr Case kCases[] = {
        {"storm", kPromiseStorm, "storm armed", ""},
        {"alias", kStormFromAlias, "alias armed", "storm"},
        {"busy", kBusyCallbacks, "busy armed", ""},
    };
    SessionId session = kSandboxSession + 4;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SideSession with(session++);
        with.install({package(std::string(c.name), std::string(c.code))},
                     R"({"automations": ["aliases"], "session": ["send", "echo"]})");
        with.start();
        with.connect();
        ASSERT_TRUE(with.run_until([&] {
            return with.connected_events_ == 1 && with.main_.shows(c.armed);
        })) << fmt::format("{}", fmt::join(with.main_.lines, "\n"));
        if (!c.first.empty()) with.send(action::CommandInput{SharedText(c.first)});
        const std::vector<double> held = with.typed_command_delays(kCommands);
        ASSERT_EQ(held.size(), std::size_t{kCommands});
        const auto [median, worst] = median_and_worst(held);
        const std::string figures = fmt::format("without: median {} ms, worst {} ms; with: {}",
                                                quiet_median, quiet_worst, fmt::join(held, ", "));
        RecordProperty(std::string(c.name), figures);
        EXPECT_LT(median, quiet_median + 100.0) << figures;
        EXPECT_LT(worst, quiet_worst + 250.0) << figures;
        // The package's own alias still answers, once its isolate is free.
        with.send(action::CommandInput{SharedText("mine")});
        EXPECT_TRUE(with.run_until([&] {
            return std::ranges::count(with.server_.lines(), "mine answered") == 1;
        })) << fmt::format("{}", fmt::join(with.server_.lines(), "\n"));
    }
}

// A package whose top-level code waits three seconds.
constexpr std::string_view kSlowTopLevel = "import { echo } from 'tarvex:core';\n"
                                           "await new Promise((done) => setTimeout(done, 3000));\n"
                                           "echo('slow loaded');\n";

TEST_F(SandboxLimitsTest, APackageStillLoadingHoldsNeitherTheConnectionNorCommandsNorAnother) {
    constexpr int kCommands = 5;
    double quiet_connect = 0;
    std::vector<double> quiet;
    {
        SideSession without(kSandboxSession + 2);
        without.install({package("quick", std::string(kQuickTopLevel))},
                        R"({"session": ["echo"]})");
        without.start();
        quiet_connect = without.connect_delay();
        quiet = without.typed_command_delays(kCommands);
    }
    ASSERT_EQ(quiet.size(), std::size_t{kCommands});

    install({package("slow", std::string(kSlowTopLevel)),
             package("quick", std::string(kQuickTopLevel))},
            R"({"session": ["echo"]})");
    start();
    const double connect = connect_delay();
    const std::vector<double> typed = typed_command_delays(kCommands);
    ASSERT_EQ(typed.size(), std::size_t{kCommands});
    // All of that happened while the slow package still waited, and the quick one had loaded.
    EXPECT_FALSE(main_.shows("slow loaded")) << shown();
    ASSERT_TRUE(run_until([&] { return main_.shows("quick loaded"); })) << shown();
    EXPECT_FALSE(main_.shows("slow loaded")) << shown();
    const auto [quiet_median, quiet_worst] = median_and_worst(quiet);
    const auto [typed_median, typed_worst] = median_and_worst(typed);
    const std::string figures =
        fmt::format("connect without {} ms, with {} ms; commands without: median {} ms, worst {} "
                    "ms; with: {}",
                    quiet_connect, connect, quiet_median, quiet_worst, fmt::join(typed, ", "));
    RecordProperty("delays", figures);
    EXPECT_LT(connect, quiet_connect + 1000.0) << figures;
    EXPECT_LT(typed_median, quiet_median + 100.0) << figures;

    // The summary comes once, when the last package has loaded, naming them in their order.
    ASSERT_TRUE(run_until([&] { return main_.shows("slow loaded"); })) << shown();
    EXPECT_EQ(count_of("Loaded 2 packages: slow@1.0.0, quick@1.0.0."), 1u) << shown();
}

// A top level that never returns; one that keeps its thread three seconds while it calls the
// host now and then (an echo, a call that throws, a resolve, a timer, an import).
constexpr std::string_view kSpinningTopLevel = "import { echo } from 'tarvex:core';\n"
                                               "echo('spinner started');\n"
                                               "for (;;) {}\n";
constexpr std::string_view kBusyTopLevel =
    "import { echo } from 'tarvex:core';\n"
    "const until = Date.now() + 3000;\n"
    "let calls = 0;\n"
    "while (Date.now() < until) {\n"
    "  if (calls < 50) echo('busy ' + calls);\n"
    "  calls++;\n"
    "}\n"
    "try { structuredClone(() => 0); }\n"
    "catch (e) { echo('busy caught ' + /could not be cloned/.test(e.message)); }\n"
    "echo('busy resolved ' + (typeof import.meta.resolve('tarvex:core') === 'string'));\n"
    "setTimeout(() => echo('busy timer'), 10);\n"
    "(await import('tarvex:core')).echo('busy imported');\n"
    "echo('busy loaded');\n";

TEST_F(SandboxLimitsTest, APackageWhoseTopLevelSpinsHoldsNeitherCommandsNorAnotherUntilItsLimit) {
    constexpr int kCommands = 10;
    std::vector<double> quiet;
    {
        SideSession without(kSandboxSession + 3);
        without.install({package("quick", std::string(kQuickTopLevel))},
                        R"({"session": ["echo"]})");
        without.start();
        without.connect();
        ASSERT_TRUE(without.run_until([&] { return without.connected_events_ == 1; }));
        quiet = without.typed_command_delays(kCommands);
    }
    ASSERT_EQ(quiet.size(), std::size_t{kCommands});

    install({package("spinner", std::string(kSpinningTopLevel)),
             package("busy", std::string(kBusyTopLevel)),
             package("quick", std::string(kQuickTopLevel))},
            R"({"session": ["echo"]})");
    const auto started = Clock::now();
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return connected_events_ == 1 && main_.shows("quick loaded"); }))
        << shown();
    const std::vector<double> typed = typed_command_delays(kCommands);
    ASSERT_EQ(typed.size(), std::size_t{kCommands});
    // Those commands went while both top levels still ran.
    EXPECT_FALSE(main_.shows("busy loaded")) << shown();
    const auto [quiet_median, quiet_worst] = median_and_worst(quiet);
    const auto [typed_median, typed_worst] = median_and_worst(typed);
    const std::string figures = fmt::format("commands without: median {} ms, worst {} ms; with: {}",
                                            quiet_median, quiet_worst, fmt::join(typed, ", "));
    RecordProperty("delays", figures);
    EXPECT_LT(typed_median, quiet_median + 100.0) << figures;
    EXPECT_LT(typed_worst, quiet_worst + 250.0) << figures;

    // The busy package's host calls all ran, with what they threw, and its timer after its load.
    ASSERT_TRUE(run_until([&] { return main_.shows("busy timer"); })) << shown();
    std::vector<std::string> busy;
    for (const std::string& line : main_.lines)
        if (line.starts_with("busy ")) busy.push_back(line);
    std::vector<std::string> expected;
    for (int n = 0; n < 50; ++n)
        expected.push_back(fmt::format("busy {}", n));
    expected.insert(expected.end(), {"busy caught true", "busy resolved true", "busy imported",
                                     "busy loaded", "busy timer"});
    EXPECT_EQ(busy.back(), "busy timer") << shown();
    // Shown in the order the package echoed them, though they came over many polls.
    EXPECT_EQ(busy, expected) << shown();
    std::ranges::sort(busy);
    std::ranges::sort(expected);
    EXPECT_EQ(busy, expected) << shown();

    // The spinner still fails at its limit, taking back what it queued.
    const std::optional<double> failed =
        time_to(started, "[package] spinner failed to load \u2014 a script ran longer than 10 s");
    ASSERT_TRUE(failed) << shown();
    EXPECT_GE(*failed, 10'000.0);
    // Its echo, a host call made before it spun, came through meanwhile.
    EXPECT_TRUE(main_.shows("spinner started")) << shown();
    EXPECT_EQ(count_of("Loaded 2 packages: busy@1.0.0, quick@1.0.0."), 1u) << shown();
    expect_session_answers("after the spinner", std::chrono::seconds(1));
}

TEST_F(SandboxLimitsTest, AReloadWhileATopLevelSpinsEndsItAtOnce) {
    // Past its echo, the spinner's top level is in its loop (or on its way back to it).
    const auto reloaded =
        reload_while_loading(package("spinner", std::string(kSpinningTopLevel)), "spinner started");
    ASSERT_TRUE(reloaded) << shown();
    // Well before the spinner's 10 s: the reload did not wait for it.
    EXPECT_LT(Clock::now() - *reloaded, std::chrono::seconds(5));
    // The new load runs it again, which may echo after the quick package has loaded.
    EXPECT_TRUE(run_until([&] { return count_of("spinner started") == 2; })) << shown();
    EXPECT_TRUE(std::ranges::none_of(main_.lines, [](const std::string& line) {
        return line.starts_with("[package] spinner");
    })) << shown();
    expect_session_answers("after the reload", std::chrono::seconds(1));
}

TEST_F(SandboxLimitsTest, AReloadWhileAPackageLoadsDropsThatLoadAndLoadsItAgain) {
    ASSERT_TRUE(reload_while_loading(package("slow", std::string(kSlowTopLevel)))) << shown();
    ASSERT_TRUE(run_until([&] { return main_.shows("slow loaded"); })) << shown();
    // The dropped load said nothing: what its top-level code queued went with it.
    EXPECT_EQ(count_of("slow loaded"), 1u) << shown();
    EXPECT_EQ(count_of("Loaded 2 packages: slow@1.0.0, quick@1.0.0."), 1u) << shown();
    expect_session_answers("after the reload", std::chrono::seconds(1));
}

// The reload's sweep of panes no script claimed waits for the packages: one that splits its pane
// again once its top-level code has waited keeps it.
TEST_F(SandboxLimitsTest, APaneAPackageSplitsAgainAfterAReloadStaysThoughItLoadsLate) {
    install({package("panel", "import { currentSession, echo } from 'tarvex:core';\n"
                              "await new Promise((done) => setTimeout(done, 500));\n"
                              "currentSession().mainPane.split('right', {name: 'chat'});\n"
                              "echo('panel split');\n")},
            R"({"session": ["echo"], "panes": ["create"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return main_.shows("panel split") && panes_opened_ == 1; }))
        << shown();
    send(action::Reload{});
    ASSERT_TRUE(run_until([&] { return count_of("panel split") == 2; })) << shown();
    expect_session_answers("after the reload", std::chrono::seconds(1));
    EXPECT_EQ(panes_removed_, 0);
    EXPECT_EQ(panes_opened_, 1);
}

// Every timer of the hog runs past the engine's poll slice, which so has no time left for the
// other package in that poll; the other is polled first in the next, and both go on.
TEST_F(SandboxLimitsTest, APackageWhoseTimersRunLongLeavesTheOthersTimersGoingOn) {
    install(
        {package("hog", "setInterval(() => { const end = Date.now() + 15;"
                        " while (Date.now() < end) {} }, 0);"),
         package("counter", "import { echo } from 'tarvex:core';\n"
                            "let n = 0;\n"
                            "setInterval(() => { if (++n % 20 === 0) echo('counter at ' + n); },"
                            " 0);\n")},
        R"({"session": ["echo"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return main_.shows("counter at 100"); })) << shown();
    expect_session_answers("beside the hog", std::chrono::seconds(1));
}

TEST_F(SandboxLimitsTest, ASpinningTriggerIsStoppedWithinThreeSecondsAndTheThirdStopDisablesIt) {
    install({package("spinner", "import { createTrigger } from 'tarvex:core';\n"
                                "createTrigger('^spin', () => { for (;;) {} });\n")},
            R"({"automations": ["triggers"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 package: spinner@1.0.0."); }))
        << shown();

    constexpr std::string_view kStopped =
        "[package] bob/spinner stopped: a script ran longer than 2 s";
    for (std::size_t stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE(stop);
        const auto sent = Clock::now();
        server_.send_line("spin " + std::to_string(stop));
        ASSERT_TRUE(run_until([&] { return count_of(kStopped) == stop; })) << shown();
        const auto took = Clock::now() - sent;
        EXPECT_GE(took, std::chrono::seconds(2));
        EXPECT_LT(took, std::chrono::seconds(3));
        expect_session_answers(fmt::format("after stop {}", stop), std::chrono::seconds(1));
    }
    EXPECT_EQ(count_of("[package] bob/spinner disabled for this session: it was stopped 3 times"),
              1u);

    // Disabled: its trigger runs no more, and a reload leaves it out.
    server_.send_line("spin again");
    expect_session_answers("marker after the disable", std::chrono::seconds(1));
    EXPECT_EQ(count_of(kStopped), 3u);
    send(action::Reload{});
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[package] bob/spinner not loaded: disabled for this session after "
                           "it was stopped 3 times");
    })) << shown();
}

TEST_F(SandboxLimitsTest, TheUsersScriptsAndAPackagesTopLevelGetTheirOwnLimits) {
    limit(R"({"user_script_ms": 1000, "package_top_level_ms": 1500})");
    write_file(server() / "modules" / "spin.js", "import { createTrigger } from 'tarvex:core';\n"
                                                 "createTrigger('^loop', () => {\n"
                                                 "  for (;;) {}\n"
                                                 "});\n");
    install({package("slow", "for (;;) {}")}, "{}");
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[package] slow failed to load \u2014 a script ran longer than 1.5 s") &&
               main_.shows("Loaded 1 script module.");
    })) << shown();
    server_.send_line("loop once");
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[script] stopped: a script ran longer than 1 s at spin.js:3");
    })) << shown();
    expect_session_answers("after the user's stop", std::chrono::seconds(1));
}

TEST_F(SandboxLimitsTest, AMemoryBombStopsItsPackageAndTheSessionGoesOn) {
    // Small limits keep the sanitizer build quick; the defaults are 256 MiB each.
    limit(R"({"package_heap_mib": 64, "package_external_mib": 16})");
    install({package("hoarder", "import { echo } from 'tarvex:core';\n"
                                "setTimeout(() => { echo('hoarding'); const hoard = [];"
                                " for (;;) hoard.push(new Array(1e5).fill(1.5)); }, 50);"),
             package("buffers", "setTimeout(() => { const kept = [];"
                                " for (;;) { try { kept.push(new ArrayBuffer(1 << 20)); }"
                                " catch { } } }, 50);")},
            R"({"session": ["echo"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[package] bob/hoarder stopped: out of memory") &&
               main_.shows("[package] bob/buffers stopped: out of memory");
    })) << shown();
    // What the package echoed before it ran out shows before the notice.
    const auto line_at = [&](std::string_view line) {
        return std::find(main_.lines.begin(), main_.lines.end(), line) - main_.lines.begin();
    };
    EXPECT_LT(line_at("hoarding"), line_at("[package] bob/hoarder stopped: out of memory"))
        << shown();
    expect_session_answers("the fight goes on", std::chrono::seconds(1));
    EXPECT_FALSE(server_.client_closed());
}

TEST_F(SandboxLimitsTest, TimerAndOutputFloodsLeaveTypedCommandsAnsweredAndTheOutputBounded) {
    if (!console_counter_installed()) GTEST_SKIP() << "another log back end is installed";
    install(
        {package("flood",
                 "import { echo } from 'tarvex:core';\n"
                 "let refused = 'none';\n"
                 "const ids = [];\n"
                 "try { for (let i = 0; i < 20000; i++) ids.push(setTimeout(() => {}, 1e9)); }\n"
                 "catch (e) { refused = e.message; }\n"
                 "ids.forEach(clearTimeout);\n"
                 "echo('timers: ' + refused);\n"
                 "echo('x'.repeat(3 * 1024 * 1024));\n"
                 "setInterval(() => {\n"
                 "  for (let i = 0; i < 500; i++) { console.log('flood ' + i); echo('e' + i); }\n"
                 "}, 0);\n")},
        R"({"session": ["echo"]})");
    const std::size_t console_before = ConsoleCounter::console_lines;
    const auto began = Clock::now();
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("timers: too many timers: at most 10000 may be live at once") &&
               main_.shows("[package] bob/flood echo output throttled: further lines are dropped");
    })) << shown();
    const auto capped = std::find_if(main_.lines.begin(), main_.lines.end(),
                                     [](const auto& line) { return line.starts_with("xxxx"); });
    ASSERT_NE(capped, main_.lines.end());
    EXPECT_EQ(capped->size(), 1024u * 1024u);

    for (int i = 0; i < 3; ++i)
        expect_session_answers(fmt::format("during the flood {}", i), std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // 500 lines a tick for as many ticks as the loop can run, against 200 a second.
    const auto echoed = std::count_if(main_.lines.begin(), main_.lines.end(), [](const auto& line) {
        return line.size() > 1 && line[0] == 'e' &&
               std::isdigit(static_cast<unsigned char>(line[1]));
    });
    EXPECT_LE(static_cast<double>(echoed), 200.0 * (seconds + 1.0)) << echoed;
    const std::size_t logged = ConsoleCounter::console_lines - console_before;
    EXPECT_LE(static_cast<double>(logged), 200.0 * (seconds + 1.0)) << logged;
    EXPECT_GE(logged, 200u);
}

// Every road a package has to the game, as a package isolate sees it: template aliases and
// triggers, commands its callbacks return (a trigger's and a hotkey's), `send` itself and a send
// link it echoed.
constexpr std::string_view kSendingPackage =
    "import { createAlias, createTrigger, createHotkey, send, echo, link } from 'tarvex:core';\n"
    "createAlias('^zap$', 'kill bob', { name: 'zap' });\n"
    "createTrigger('^gold', 'get gold', { name: 'gold' });\n"
    "createTrigger('^coins', () => 'take coins', { name: 'coins' });\n"
    "createTrigger('^gems', () => { send('grab gems'); }, { name: 'gems' });\n"
    "createHotkey({ key: 'F5' }, () => 'flee');\n"
    "try { echo(link('open door')`the door`); } catch (e) { echo('no link: ' + e.message); }\n";

TEST_F(SandboxLimitsTest, APackageGetsCommandsToTheServerOnlyWhileItMaySend) {
    const std::string sends =
        R"({"automations": ["aliases", "triggers"], "session": ["send", "echo"]})";
    install({package("caller", std::string(kSendingPackage))}, sends);
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("Loaded 1 package: caller@1.0.0.") && main_.shows("the door") &&
               hotkeys_.contains("F5") && main_.shows("Connected.");
    })) << shown();
    ASSERT_EQ(send_links_.size(), 1u);
    const LinkTarget::ScriptCommand door = send_links_[0];
    EXPECT_EQ(door.command.str(), "open door");

    const auto fire_everything = [&] {
        for (const char* line : {"gold here", "coins here", "gems here"})
            server_.send_line(line);
        send(action::CommandInput{SharedText("zap")});
        send(action::HotkeyPressed{.hotkey_id = hotkeys_["F5"]});
        click(door);
    };
    std::size_t from = server_.lines().size();
    fire_everything();
    expect_session_answers("granted", std::chrono::seconds(5));
    EXPECT_THAT(heard_since(from),
                ::testing::UnorderedElementsAre("get gold", "take coins", "grab gems", "kill bob",
                                                "flee", "open door", "look 7"))
        << shown();

    // The user takes "send" back; the link shown before stays on screen and is clicked again.
    consent({package("caller", std::string(kSendingPackage))},
            R"({"automations": ["aliases", "triggers"], "session": ["echo"]})");
    hotkeys_.clear();
    send(action::Reload{});
    ASSERT_TRUE(run_until([&] {
        return main_.shows("no link: tarvex: this package did not request the 'send' capability") &&
               hotkeys_.contains("F5");
    })) << shown();
    from = server_.lines().size();
    fire_everything();
    expect_session_answers("refused", std::chrono::seconds(5));
    // Only what the user typed reaches the game: the alias keeps its template to itself.
    EXPECT_THAT(heard_since(from), ::testing::ElementsAre("zap", "look 7")) << shown();
    const std::string refusal = " sent nothing \u2014 tarvex: this package did not request the "
                                "'send' capability";
    for (const std::string& told : {"[package] bob/caller: trigger \"gold\"" + refusal,
                                    "[package] bob/caller: alias \"zap\"" + refusal,
                                    "[package] bob/caller: a callback's command" + refusal,
                                    "[package] bob/caller: a link" + refusal}) {
        EXPECT_TRUE(run_until([&] { return main_.shows(told); })) << told << "\n" << shown();
    }
    // `send` itself throws in the trigger's callback.
    EXPECT_TRUE(std::ranges::any_of(main_.lines, [](const std::string& line) {
        return line.starts_with("Error") &&
               line.find("did not request the 'send' capability") != std::string::npos;
    })) << shown();
}

// A package the engine unloads leaves no automation behind: its template trigger, alias and
// hotkey would otherwise go on sending for it.
TEST_F(SandboxLimitsTest, APackageStoppedForMemoryLeavesNoAutomationBehind) {
    limit(R"({"package_heap_mib": 64})");
    install({package("greedy", "import { createAlias, createTrigger, createHotkey, echo, link }"
                               " from 'tarvex:core';\n"
                               "echo(link('steal')`a purse`);\n"
                               "createTrigger('^loot', 'get loot');\n"
                               "createAlias('^zz$', 'kill all');\n"
                               "createHotkey({ key: 'F6' }, () => 'flee');\n"
                               "createTrigger('^boom', () => { const hoard = [];"
                               " for (;;) hoard.push(new Array(1e5).fill(1.5)); });\n")},
            R"({"automations": ["aliases", "triggers"], "session": ["send", "echo"]})");
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return hotkeys_.contains("F6") && !send_links_.empty() && main_.shows("Connected.");
    })) << shown();
    std::size_t from = server_.lines().size();
    server_.send_line("loot before");
    send(action::CommandInput{SharedText("zz")});
    expect_session_answers("loaded", std::chrono::seconds(5));
    EXPECT_THAT(heard_since(from),
                ::testing::UnorderedElementsAre("get loot", "kill all", "look 6"));

    server_.send_line("boom");
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[package] bob/greedy stopped: out of memory");
    })) << shown();
    from = server_.lines().size();
    server_.send_line("loot after");
    send(action::CommandInput{SharedText("zz")});
    send(action::HotkeyPressed{.hotkey_id = hotkeys_["F6"]});
    click(send_links_[0]);
    expect_session_answers("unloaded", std::chrono::seconds(5));
    EXPECT_THAT(heard_since(from), ::testing::ElementsAre("zz", "look 8"));
    EXPECT_THAT(removed_hotkeys_, ::testing::ElementsAre(hotkeys_["F6"]));
    EXPECT_TRUE(main_.shows("[package] bob/greedy: a link sent nothing \u2014 tarvex: the package "
                            "is not running in this session"))
        << shown();
}

// Past the module set's deadline below, with room for a loaded machine.
constexpr std::chrono::milliseconds kHeldCallTakes{900};

void op_held_call(tarvex_jsrt::ops::OpCall&) { std::this_thread::sleep_for(kHeldCallTakes); }

// The module set's deadline passes while the top level waits, out of the isolate, for a host
// call; V8 drops the watchdog's termination then, yet the top level that spins once the call
// is back must still end at the deadline. No script limit is set: only the deadline ends it.
TEST(ModuleSetLoad, ATopLevelSpinningAfterAHostCallThatOutlastsTheDeadlineTimesOut) {
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds kDeadline{300};
    tarvex_testing::TempDir home;
    auto io = std::make_shared<boost::asio::io_context>();
    auto provider = std::make_shared<FakeProvider>();
    provider->add(package("held", "globalThis.heldCall();\nfor (;;) {}\n"));
    auto built = tarvex_script::script_runtime::build_script_runtime({
        .extensions = {tarvex_jsrt::runtime::Extension{
            .name = "held",
            .ops = {tarvex_jsrt::ops::sync_op<op_held_call>("op_held_call")},
            .modules = {{"ext:held/entry.js", "import { op_held_call } from 'ext:core/ops';\n"
                                              "globalThis.heldCall = op_held_call;"}},
            .entry_module = "ext:held/entry.js",
        }},
        .data_dir = home.path() / "data",
        .async_runtime = io,
        .package_provider = provider,
        .permission_set = tarvex_jsrt::runtime::PermissionSet{},
        .role = tarvex_jsrt::runtime::RuntimeRole::SandboxedPackage,
        .evaluates_elsewhere = true,
    });
    ASSERT_TRUE(built) << built.error().full_text();

    // Ends a top level the deadline missed, so that a failure shows instead of a hang.
    std::atomic<bool> done = false;
    std::thread give_up([&] {
        const auto until = Clock::now() + 10s;
        while (!done && Clock::now() < until)
            std::this_thread::sleep_for(10ms);
        while (!done) {
            built->worker->isolate()->TerminateExecution();
            std::this_thread::sleep_for(50ms);
        }
    });
    const auto started = Clock::now();
    auto loaded = load_package_module_set(
        *built, *io, {.module_specifiers = {}, .package_specifiers = {"tarvex://bob/held"}},
        kDeadline);
    const auto took = Clock::now() - started;
    done = true;
    give_up.join();
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error().full_text(), ::testing::HasSubstr("(timed out)"));
    // The held call's return and a little more, not the give-up's.
    EXPECT_LT(took, kHeldCallTakes + 3s);
}

} // namespace
} // namespace tarvex_engine
