#include "fake_provider.hpp"
#include "logging/log.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "session/runtime/script_engine/engine.hpp"
#include "session/runtime/script_engine/engine_harness.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>

namespace tarvex_core::session::runtime::script_engine {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_script::package_provider::ProvidedPackage;
using tarvex_script::testing::FakeProvider;
using testing_support::write_file;
using Clock = std::chrono::steady_clock;

constexpr SessionId kSession = 61;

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

class SandboxLimitsTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    SandboxLimitsTest() : RuntimeThreadTest(kSession) {}

    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    std::filesystem::path server() const { return home_.path() / "ice"; }

    // Installs `packages`, each consented with `capabilities` (a capability block), and builds
    // the session's engine over them.
    void install(const std::vector<ProvidedPackage>& packages, std::string_view capabilities) {
        std::string entries;
        std::map<std::string, std::shared_ptr<FakeProvider>> providers;
        for (const ProvidedPackage& made : packages) {
            if (!entries.empty()) entries += ",";
            entries += fmt::format(R"({{"specifier": "tarvex://bob/{}", "mode": {{"mode": "auto"}},
                 "consented_permissions": {{"tarvex": {}}}}})",
                                   made.name, capabilities);
            auto provider = std::make_shared<FakeProvider>();
            provider->add(made);
            providers.emplace("bob/" + made.name, provider);
        }
        write_file(server() / "tarvex.lock.json", "{\"packages\": [" + entries + "]}");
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

    void limit(std::string_view limits) {
        write_file(home_.path() / "settings.json",
                   fmt::format(R"({{"script_limits": {}}})", limits));
    }

    std::size_t count_of(std::string_view line) const {
        return static_cast<std::size_t>(std::count(main_.lines.begin(), main_.lines.end(), line));
    }

    std::string shown() const { return fmt::format("{}", fmt::join(main_.lines, "\n")); }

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
        return main_.shows("[package] bob/slow stopped: a script ran longer than 1.5 s") &&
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
    install({package("hoarder", "setTimeout(() => { const hoard = [];"
                                " for (;;) hoard.push(new Array(1e5).fill(1.5)); }, 50);"),
             package("buffers", "setTimeout(() => { const kept = [];"
                                " for (;;) { try { kept.push(new ArrayBuffer(1 << 20)); }"
                                " catch { } } }, 50);")},
            "{}");
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("[package] bob/hoarder stopped: out of memory") &&
               main_.shows("[package] bob/buffers stopped: out of memory");
    })) << shown();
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

} // namespace
} // namespace tarvex_core::session::runtime::script_engine
