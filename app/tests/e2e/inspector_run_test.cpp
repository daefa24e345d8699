// A session's scripts under the inspector program, driven on a private X server against the
// scripted game server with real V8: the session registers its inspector, the program's
// developer-tools front end attaches to it, a breakpoint in the user's trigger pauses the
// session, an expression is evaluated on the paused frame, and after the resume every line that
// came in meanwhile is handled in order.
#include "automations/triggers.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "program_engine.hpp"
#include "record_files/home_folders.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "session/registry/session_registry.hpp"
#include "testing/child_process.hpp"
#include "testing/devtools_page.hpp"
#include "testing/log_recorder.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/ports.hpp"
#include "testing/x11_window.hpp"
#include "typescript/tooling.hpp"

#include <QCoreApplication>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::chrono::seconds kInspectorRunLimit{300};
constexpr auto kFrontEndLimit = 60s;
constexpr int kLinesDuringPause = 4;
// Where the front end draws its Sources tab in the window, in pixels.
constexpr QPoint kSourcesTab{106, 12};

// The user's script, in TypeScript: a trigger that counts the lines it sees and tells the game
// each count. The types above it leave no output, yet the debugger's lines are the ones written.
constexpr const char* kCounterScript = R"js(import { createTrigger, line, send } from "tarvex:core";

interface Counted {
  count: number;
  seen: string;
}
type Tick = string;

let count: number = 0;
createTrigger("^tick \\d+$", () => {
  const seen: Tick = line.text;
  count += 1;
  send(`counted ${count} ${seen}`);
});
)js";

// What the tests ask of the front end's own page: its debugger model of the session.
constexpr const char* kDebuggerModel = R"js(
  const sdk = await import('./core/sdk/sdk.js');
  const models = sdk.TargetManager.TargetManager.instance().targets()
      .map((target) => target.model(sdk.DebuggerModel.DebuggerModel)).filter(Boolean);
  const model = models[0];
  const script = model?.scripts().find((s) => s.sourceURL.endsWith('/counter.ts'));
)js";

std::string in_front_end(const std::string& body) {
    return "(async () => {" + std::string(kDebuggerModel) + body + "})()";
}

std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> counted_lines(const tarvex_testing::MudServer& mud) {
    std::vector<std::string> counted;
    for (const std::string& line : mud.lines()) {
        if (line.starts_with("counted ")) counted.push_back(line);
    }
    return counted;
}

using Clock = std::chrono::steady_clock;

struct RegisteredInspector {
    tarvex_core::session::registry::SessionId session = 0;
    std::string address;
};

// The session and address of the engine's line "Script inspector for session N listening at
// ADDRESS -- ...".
std::optional<RegisteredInspector> registered_inspector(std::string_view line) {
    constexpr std::string_view kSession = "Script inspector for session ";
    constexpr std::string_view kAt = " listening at ";
    const std::size_t session = line.find(kSession);
    const std::size_t at = line.find(kAt);
    if (session == std::string_view::npos || at == std::string_view::npos) return std::nullopt;
    const std::string_view number =
        line.substr(session + kSession.size(), at - session - kSession.size());
    const std::string_view rest = line.substr(at + kAt.size());
    RegisteredInspector found;
    const auto [end, failed] =
        std::from_chars(number.data(), number.data() + number.size(), found.session);
    if (failed != std::errc() || end != number.data() + number.size()) return std::nullopt;
    found.address = std::string(rest.substr(0, rest.find(' ')));
    return found;
}

double elapsed_ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// What a session's pause must not change: how soon the GUI thread runs posted work, how long
// the main window takes to draw, and how soon another session answers its game.
struct Figures {
    std::vector<double> event_loop_ms;
    std::vector<double> repaint_ms;
    std::vector<double> other_session_ms;
};

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

double largest(const std::vector<double>& samples) {
    return samples.empty() ? 0 : std::ranges::max(samples);
}

std::string figures_text(const Figures& figures) {
    return fmt::format("event loop {:.2f} ms (max {:.2f}), repaint {:.2f} ms (max {:.2f}), "
                       "other session's answer {:.2f} ms (max {:.2f})",
                       median(figures.event_loop_ms), largest(figures.event_loop_ms),
                       median(figures.repaint_ms), largest(figures.repaint_ms),
                       median(figures.other_session_ms), largest(figures.other_session_ms));
}

std::size_t pongs(const tarvex_testing::MudServer& game) {
    return static_cast<std::size_t>(std::ranges::count(game.lines(), std::string("pong")));
}

// `rounds` of each figure; an answer the other session never gives ends the rounds early.
Figures measure(GuiDriver& gui, QWidget& window, tarvex_testing::MudServer& other) {
    constexpr int kRounds = 20;
    Figures figures;
    for (int round = 0; round < kRounds; ++round) {
        const auto posted = Clock::now();
        std::optional<Clock::time_point> ran;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = Clock::now(); }, Qt::QueuedConnection);
        if (!gui.wait_until([&] { return ran.has_value(); }, 10s)) break;
        figures.event_loop_ms.push_back(elapsed_ms(*ran - posted));

        const auto painting = Clock::now();
        window.repaint();
        figures.repaint_ms.push_back(elapsed_ms(Clock::now() - painting));

        const std::size_t before = pongs(other);
        const auto pinged = Clock::now();
        other.send_line("ping");
        if (!gui.wait_until([&] { return pongs(other) > before; }, 10s)) break;
        figures.other_session_ms.push_back(elapsed_ms(Clock::now() - pinged));
    }
    return figures;
}

// Opens the connect dialog from the title bar's menu and connects the profile of `server`.
void connect_from_menu(GuiDriver& gui, const std::string& server) {
    if (gui.find("toolbar-connect") == nullptr) press_button(gui, "title-menu");
    press_button(gui, "toolbar-connect");
    if (QWidget* row = gui.wait_for("connect-server-row-" + server)) gui.click(*row);
    gui.settle();
    press_button(gui, "connect-profile-connect-hero");
}

class InspectorRunTest : public DesktopRunTest {};

TEST_F(InspectorRunTest, TheFrontEndPausesTheSessionsTriggerEvaluatesOnItsFrameAndLosesNoLine) {
    const ScopedEnvironment environment = desktop_environment();
    const ScopedEnvironment inspector({{"TARVEX_SCRIPT_INSPECTOR", "1"}});
    auto recorder = std::make_unique<tarvex_testing::LogRecorder>();
    tarvex_testing::LogRecorder& log = *recorder;
    tarvex_platform::logging::set_max_level(tarvex_platform::logging::Level::Info);
    ASSERT_TRUE(tarvex_platform::logging::install_logger(std::move(recorder)));
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "inspector_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home, mud.port()));
    write_text(home / "testrealm" / "modules" / "counter.ts", kCounterScript);
    // A second session, whose saved trigger answers its game while the first is paused.
    tarvex_testing::MudServer other(io);
    ASSERT_TRUE(write_game_server(home, "otherrealm", other.port()));
    fs::create_directories(home / "otherrealm" / "triggers");
    ASSERT_THAT(tarvex_records::automations::save_server_triggers(
                    home, "otherrealm",
                    {{"pong",
                      tarvex_records::automations::TriggerDefinition{
                          .patterns = std::vector<std::string>{"^ping$"}, .script = "pong"}}}),
                IsOk());

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud));

        // The address the session registered for its inspector.
        std::optional<RegisteredInspector> registered;
        ASSERT_TRUE(gui.wait_until(
            [&] {
                auto lines = log.matching("Script inspector for session");
                if (!lines.empty()) registered = registered_inspector(lines.front());
                return registered.has_value();
            },
            60s))
            << "the session did not start its inspector";
        const auto session = registered->session;
        const auto endpoint = tarvex_core::session::registry::inspector_registry_lookup(session);
        ASSERT_TRUE(endpoint.has_value()) << "the session's inspector is not registered";
        const std::string address = registered->address;
        EXPECT_EQ(address, "127.0.0.1:" + std::to_string(endpoint->port()));

        connect_from_menu(gui, "otherrealm");
        ASSERT_TRUE(gui.wait_until([&] { return other.has_client(); }))
            << "the second session did not connect";
        QWidget& main_window = *gui.windows().front();
        const Figures idle = measure(gui, main_window, other);
        ASSERT_FALSE(idle.other_session_ms.empty()) << "the second session does not answer";

        // The lines alone, with no display, from the session's own server.
        tarvex_testing::TempDir runs;
        {
            auto printing = tarvex_testing::ChildProcess::start(
                TARVEX_INSPECTOR_PROGRAM, {.arguments = {"--print-url", address},
                                           .unset = {"DISPLAY", "TARVEX_INSPECTOR_FRONTEND"},
                                           .output = runs.path() / "print"});
            ASSERT_THAT(printing, IsOk());
            EXPECT_EQ(printing->wait_for(30s), 0);
            const std::string printed = read_whole(runs.path() / "print");
            EXPECT_THAT(printed, HasSubstr("tarvex_inspector: ws target  = " + address + "/"));
            EXPECT_THAT(printed, HasSubstr("tarvex_inspector: devtools   = "
                                           "devtools://devtools/bundled/js_app.html?ws=" +
                                           address + "/"));
        }

        // The window, timed from its start to the front end's upgrade at the session.
        const std::uint16_t debugging_port = tarvex_testing::closed_port();
        auto options =
            tarvex_testing::ChildOptions{.arguments = {address},
                                         .environment = tarvex_testing::web_engine_environment(),
                                         .unset = {"TARVEX_INSPECTOR_FRONTEND"},
                                         .output = runs.path() / "window"};
        options.environment.emplace_back("QTWEBENGINE_REMOTE_DEBUGGING",
                                         std::to_string(debugging_port));
        const auto started = std::chrono::steady_clock::now();
        auto program = tarvex_testing::ChildProcess::start(TARVEX_INSPECTOR_PROGRAM, options);
        ASSERT_THAT(program, IsOk());
        ASSERT_TRUE(gui.wait_until(
            [&] { return !log.matching("attached from origin devtools://devtools").empty(); },
            kFrontEndLimit))
            << "the front end did not attach:\n"
            << read_whole(runs.path() / "window");
        const auto attached = std::chrono::steady_clock::now();
        std::printf(
            "inspector_open: %lld ms from the program's start to the upgrade\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(attached - started).count()));

        auto page = tarvex_testing::DevToolsPage::connect(
            debugging_port, "devtools://devtools/bundled/js_app.html", kFrontEndLimit);
        ASSERT_THAT(page, IsOk());
        std::string listed;
        ASSERT_TRUE(gui.wait_until(
            [&] {
                auto url = page->evaluate(in_front_end("return script?.sourceURL ?? '';"));
                listed = url.value_or("");
                return listed.find("counter.ts") != std::string::npos;
            },
            kFrontEndLimit))
            << "the front end does not list the user's script";

        // The front end shows the TypeScript as written, types and all, and every module
        // under a name with no escapes left in it.
        EXPECT_THAT(page->evaluate(in_front_end("return (await script.requestContent()).content;")),
                    ::testing::Optional(HasSubstr("let count: number = 0;")));
        const auto escaped_names = page->evaluate(in_front_end(R"js(
            return model.scripts().map((s) => s.sourceURL).filter((u) => /%[0-9A-F]{2}/i.test(u));)js"));
        EXPECT_EQ(escaped_names.value_or("not evaluated"), "[]");
        const auto api_names = page->evaluate(in_front_end(R"js(
            return model.scripts().map((s) => s.sourceURL).filter((u) => u.includes('ref=file:'))
                .length > 0;)js"));
        EXPECT_EQ(api_names.value_or("not evaluated"), "true") << "no module names its importer";

        // A breakpoint on the trigger's counting line, through the page's debugger model.
        auto breakpoint = page->evaluate(in_front_end(R"js(
            const text = (await script.requestContent()).content;
            const lineNumber = text.split('\n').findIndex((l) => l.includes('count += 1'));
            const set = await model.setBreakpointByURL(script.sourceURL, lineNumber);
            window.testBreakpoint = set.breakpointId;
            return {lineNumber, locations: set.locations.length};)js"));
        ASSERT_THAT(breakpoint, IsOk());
        EXPECT_THAT(*breakpoint, HasSubstr("\"locations\":1"));
        const std::string_view written(kCounterScript);
        const auto counting_line =
            std::count(written.begin(), written.begin() + written.find("count += 1"), '\n');
        EXPECT_THAT(*breakpoint, HasSubstr(fmt::format("\"lineNumber\":{}", counting_line)));

        mud.send_line("tick 1");
        ASSERT_TRUE(gui.wait_until(
            [&] { return page->evaluate(in_front_end("return model.isPaused();")) == "true"; },
            30s))
            << "the trigger did not pause";
        for (int tick = 2; tick < 2 + kLinesDuringPause; ++tick) {
            mud.send_line("tick " + std::to_string(tick));
        }
        gui.wait_until([&] { return mud.script_done(); });

        // The pause holds only its own session's thread.
        const Figures paused = measure(gui, main_window, other);
        std::printf("pause_isolation: idle: %s\npause_isolation: paused: %s\n",
                    figures_text(idle).c_str(), figures_text(paused).c_str());
        EXPECT_EQ(paused.other_session_ms.size(), idle.other_session_ms.size())
            << "the other session stopped answering during the pause";
        EXPECT_EQ(paused.event_loop_ms.size(), idle.event_loop_ms.size())
            << "the main window's thread stopped during the pause";
        EXPECT_TRUE(counted_lines(mud).empty()) << "a line was handled during the pause";
        EXPECT_EQ(page->evaluate(in_front_end("return model.isPaused();")), "true");
        EXPECT_THAT(gui.save_picture(main_window, pictures, "01_main_window_during_pause"), IsOk());

        // The front end shows the pause; its window's picture comes from the X server.
        const auto shown = tarvex_testing::visible_windows_of(xvfb_->display(), program->pid());
        ASSERT_THAT(shown, IsOk());
        ASSERT_EQ(shown->size(), 1U);
        // The person looks at the script: a click on the Sources tab.
        ASSERT_THAT(tarvex_testing::click_in_window(xvfb_->display(), shown->front(),
                                                    kSourcesTab.x(), kSourcesTab.y()),
                    IsOk());
        ASSERT_TRUE(gui.wait_until(
            [&] {
                return page->shown_text().value_or("").find("Debugger paused") != std::string::npos;
            },
            30s))
            << "the front end does not show the pause: " << page->shown_text().value_or("");
        ASSERT_THAT(page->wait_for_frames(), IsOk());
        EXPECT_THAT(tarvex_testing::save_settled_window_picture(
                        xvfb_->display(), shown->front(), pictures / "02_inspector_paused.png"),
                    IsOk());

        // It stopped on the line the player wrote.
        EXPECT_EQ(page->evaluate(in_front_end(
                      "return model.debuggerPausedDetails().callFrames[0].location().lineNumber;")),
                  std::to_string(counting_line));

        // An expression on the paused frame sees the trigger's own state.
        EXPECT_EQ(page->evaluate(in_front_end(R"js(
            const frame = model.debuggerPausedDetails().callFrames[0];
            const result = await frame.evaluate({expression: 'seen + " after " + count',
                objectGroup: 'test', includeCommandLineAPI: false, silent: true,
                returnByValue: true, generatePreview: false});
            return result.object.value;)js")),
                  "\"tick 1 after 0\"");

        ASSERT_THAT(page->evaluate(in_front_end(R"js(
            await model.removeBreakpoint(window.testBreakpoint);
            model.resume();
            return true;)js")),
                    ::testing::Optional(std::string("true")));
        const std::string last = "counted " + std::to_string(1 + kLinesDuringPause) + " tick " +
                                 std::to_string(1 + kLinesDuringPause);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, last); }, 30s))
            << "the lines that came during the pause were not all handled: "
            << ::testing::PrintToString(counted_lines(mud));
        std::vector<std::string> expected;
        for (int tick = 1; tick <= 1 + kLinesDuringPause; ++tick) {
            expected.push_back("counted " + std::to_string(tick) + " tick " + std::to_string(tick));
        }
        EXPECT_EQ(counted_lines(mud), expected);
        EXPECT_TRUE(gui.wait_until(
            [&] { return page->evaluate(in_front_end("return model.isPaused();")) == "false"; },
            30s))
            << "the front end still shows the pause";
        ASSERT_THAT(page->wait_for_frames(), IsOk());
        EXPECT_THAT(tarvex_testing::save_settled_window_picture(
                        xvfb_->display(), shown->front(), pictures / "03_inspector_resumed.png"),
                    IsOk());

        // The sessions end with the main window; the inspector says its connection is gone and
        // stays until its own window is closed.
        EXPECT_THAT(page->shown_text(),
                    ::testing::Optional(Not(HasSubstr("Debugging connection was closed"))));
        close_main_window(gui);
        EXPECT_TRUE(gui.wait_until(
            [&] {
                return page->shown_text().value_or("").find("Debugging connection was closed") !=
                       std::string::npos;
            },
            30s))
            << "the front end does not show the session gone";
        ASSERT_THAT(page->wait_for_frames(), IsOk());
        EXPECT_THAT(tarvex_testing::save_settled_window_picture(xvfb_->display(), shown->front(),
                                                                pictures / "04_session_closed.png"),
                    IsOk());
        EXPECT_TRUE(program->is_running()) << "the inspector ended with its session";
        ASSERT_THAT(tarvex_testing::request_window_close(xvfb_->display(), shown->front()), IsOk());
        EXPECT_EQ(program->wait_for(30s), 0) << read_whole(runs.path() / "window");
    };

    expect_clean_end(run_driven_gui(&io, script, kInspectorRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e
