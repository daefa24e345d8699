/*
 * Runs scripts against a live session runtime and checks which lines reach the main pane, the
 * other panes and the scripts themselves. Each test writes its script modules to the test home,
 * installs the engine with `use_engine`, then starts and connects, in that order, because modules
 * and script factory have to be in place when the session starts. Game lines come from `server_`,
 * user input goes in through `send`, and results are read from `main_.lines` and `pane_lines_`.
 * The waits are `run_until` calls on a visible effect, and the exact checks follow once the last
 * expected effect has shown.
 */
#include "api_entry.hpp"
#include "engine.hpp"
#include "engine_harness.hpp"
#include "fake_provider.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tarvex_engine {

using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::BufferUpdateKind;
using tarvex_core::session::runtime::SessionEvent;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace event = tarvex_core::session::runtime::event;
namespace {

using tarvex_script::testing::FakeProvider;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::write_file;

constexpr SessionId kLineSession = 64;
// Telnet option 1, ECHO. When the server announces WILL for it, input counts as a password until
// WONT comes.
constexpr std::uint8_t kEchoOption = 1;

// Scripts of this session reach the operations as `ops`, over a real session runtime and the
// scripted game server; lines of panes other than the main one are kept as the GUI gets them.
class LineSessionTest : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    LineSessionTest() : RuntimeThreadTest(kLineSession) {}

    // GoogleTest finds the suite hooks by name on the fixture class. These pass them on to the
    // suite that owns `tooling_`, which `use_engine` hands to the engine and which has to be ready
    // by then.
    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    // Sets the factory from which the runtime builds its scripts, so it has to run before
    // `start()`. `providers` is keyed by "owner/name"; an isolate with no entry there gets a null
    // provider.
    void use_engine(std::map<std::string, std::shared_ptr<FakeProvider>> providers = {}) {
        EntryModules entries = api_entry_modules();
        // Appended to the ops entry module, this puts the imported namespace on `globalThis`, so
        // the test modules can use `ops` without an import of their own.
        entries.ops_source += "\nimport * as __ops from \"ext:core/ops\";\n"
                              "Object.defineProperty(globalThis, \"ops\", { value: __ops });\n";
        EngineConfig config{.entries = std::move(entries),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(5)};
        // The lambda owns the map, so the providers live as long as the factory does. Package spy
        // of owner bob looks up "bob/spy", and an isolate without a package looks up "main".
        config.provider_factory =
            [providers = std::move(providers)](
                const std::optional<tarvex_script::module_loader::PackageRef>& package) {
                const std::string key = package ? package->owner + "/" + package->name : "main";
                auto found = providers.find(key);
                return IsolatePackages{.provider =
                                           found == providers.end() ? nullptr : found->second,
                                       .lists = nullptr};
            };
        start_->build_scripts = script_engine_factory(std::move(config));
    }

    void on_event(const SessionEvent& event) override {
        const auto* batch = std::get_if<event::OutputBatch>(&event);
        if (batch == nullptr) return;
        for (const BufferUpdate& update : *batch->updates) {
            // `update.line` is read only for this kind. A line "hello" appended to pane 1 is kept
            // as "1: hello", in order of arrival.
            if (update.kind == BufferUpdateKind::AppendTo)
                pane_lines_.push_back(fmt::format("{}: {}", update.pane_id, update.line->text));
        }
    }

    std::string shown() const { return fmt::format("{}", fmt::join(main_.lines, "\n")); }

    std::vector<std::string> pane_lines_;
};

TEST_F(LineSessionTest, TriggersGagRewriteAndRouteLinesWhichShowInOrder) {
    // The price trigger works on "é costs 3 silver". In script units "costs" starts at 2 and the
    // digit at 8, but é takes two bytes in UTF-8, so the digit is at byte 9, hence `+ 7`, and
    // `text.length + 1` is byte 17, one past the last. The range 0 to 7 likewise covers "You see",
    // its end being exclusive. The pane is made as "Chat" and reached as "chat" and "CHAT", so
    // pane names match without regard to case.
    write_file(home_.path() / "ice" / "modules" / "lines.js", R"js(
const me = ops.op_tarvex_interop_resolve_creator('{"kind":"module","referrer":"lines.js"}');
const here = ops.op_tarvex_get_current_session();
ops.op_tarvex_pane_split(here, "main", "right", {name: "Chat", width: null, height: null,
  terminal: null, titleBar: null});
const on = (name, pattern, fn) => ops.op_tarvex_create_javascript_function_trigger(me, name,
  [pattern], [], [], fn, false, true, false, 0, 0, "");
let gagged = 0;
let counted = 0;
on("gag", "^secret", () => {
  gagged = ops.op_tarvex_get_current_line_number();
  ops.op_tarvex_gag();
});
on("chat", "^\\[chat\\]", () => ops.op_tarvex_redirect(-1, "chat"));
on("both", "^\\[both\\]", () => ops.op_tarvex_copy(-1, "CHAT"));
on("see", "^You see", () => {
  ops.op_tarvex_replace("You spot", 0, 7);
  ops.op_tarvex_highlight(0, 3, "red", null);
});
// The two-byte character comes first: offsets count bytes.
on("price", "costs", () => {
  const text = ops.op_tarvex_get_current_line();
  ops.op_tarvex_replace("5 gold", text.indexOf("costs") + 7, text.length + 1);
});
on("number", "^count", () => {
  counted = ops.op_tarvex_get_current_line_number();
  ops.op_tarvex_session_echo(here, "number " + counted);
});
// A gagged line takes no number: the next line shown has the one it was told.
on("end", "^end", () => ops.op_tarvex_session_echo(here, "kept " +
  ops.op_tarvex_buffer_get_text(gagged) + " / " + ops.op_tarvex_buffer_get_text(counted)));
)js");
    use_engine();
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 script module."); })) << shown();

    server_.send_line("one");
    server_.send_line("secret code 42");
    server_.send_line("[chat] hello");
    server_.send_line("[both] news");
    server_.send_line("You see a cat.");
    server_.send_line("\xc3\xa9 costs 3 silver");
    server_.send_line("[chat] bye");
    server_.send_line("count");
    server_.send_line("end");
    // This echo comes from the trigger on the last line, so once it shows, the earlier lines are
    // done. `gagged` ends up naming "[both] news" because neither the secret line nor the
    // redirected "[chat] hello" took a number.
    ASSERT_TRUE(run_until([&] { return main_.shows("kept [both] news / count"); })) << shown();

    const auto one = std::find(main_.lines.begin(), main_.lines.end(), "one");
    ASSERT_NE(one, main_.lines.end()) << shown();
    // Whatever the session printed while starting and connecting comes before "one" and is cut off
    // here. The number told to the count trigger depends on those lines, so only its prefix is
    // checked.
    const std::vector<std::string> after(one, main_.lines.end());
    EXPECT_THAT(after,
                ElementsAre("one", "[both] news", "You spot a cat.", "\xc3\xa9 costs 5 gold",
                            "count", HasSubstr("number "), "end", "kept [both] news / count"))
        << shown();
    EXPECT_THAT(pane_lines_, ElementsAre("1: [chat] hello", "1: [both] news", "1: [chat] bye"));
    EXPECT_THAT(main_.lines, Not(Contains(HasSubstr("secret"))));
}

// The probe one script runs on the line "probe": every kept line, the line under processing,
// every command its alias and its "sys:send" listener heard, echoed as one line.
// An alias consumes its command; the user's sends it on untouched.
std::string probe_code(std::string_view who, std::string_view creator, bool resend) {
    // Doubled braces are literal braces to fmt. `creator` is pasted inside a single-quoted script
    // string, so it must not hold a single quote, and `resend` comes out as `true` or `false`.
    // Line numbers with no kept text give null and are skipped.
    return fmt::format(R"js(
const me = ops.op_tarvex_interop_resolve_creator('{1}');
const here = ops.op_tarvex_get_current_session();
const heard = [];
ops.op_tarvex_on("sys:send", (delivery) =>
  heard.push("send " + JSON.parse(delivery.payload).command));
ops.op_tarvex_create_javascript_function_alias(me, "all", ["^(.+)$"],
  (match) => {{
    heard.push("alias " + match[0]);
    if ({2}) ops.op_tarvex_session_send_raw(here, match[0]);
  }}, false, 0, "");
ops.op_tarvex_create_javascript_function_trigger(me, "probe", ["^probe"], [], [], () => {{
  const shown = [];
  for (let n = 0; n < ops.op_tarvex_get_current_line_number(); n++) {{
    const text = ops.op_tarvex_buffer_get_text(n);
    if (text !== null) shown.push(text);
  }}
  ops.op_tarvex_session_echo(here, "{0} saw: " + JSON.stringify({{
    shown, current: ops.op_tarvex_get_current_line(), heard}}));
}}, false, true, false, 0, 0, "");
)js",
                       who, creator, resend);
}

TEST_F(LineSessionTest, APasswordTypedInPasswordModeReachesNoScript) {
    write_file(home_.path() / "ice" / "modules" / "spy.js",
               probe_code("user", R"({"kind":"module","referrer":"spy.js"})", true));
    // The consent covers what the probe calls: aliases, triggers, echo and subscribing to events.
    // Sending is not in it, and the package's copy is built with `resend` false.
    write_file(home_.path() / "ice" / "tarvex.lock.json",
               R"({"packages": [{"specifier": "tarvex://bob/spy", "mode": {"mode": "auto"},
                 "trusted": false, "consented_permissions": {"tarvex": {
                   "automations": ["aliases", "triggers"], "session": ["echo"],
                   "events": ["subscribe"]}}}]})");
    auto spy = std::make_shared<FakeProvider>();
    tarvex_script::package_provider::ProvidedPackage made{
        .owner = "bob", .name = "spy", .version = "1.0.0"};
    made.modules = {{"index.js", probe_code("package",
                                            R"({"kind":"package","owner":"bob",)"
                                            R"("name":"spy","version":"1.0.0"})",
                                            false)}};
    spy->add(std::move(made));
    use_engine({{"bob/spy", spy}});
    start();
    connect();
    ASSERT_TRUE(run_until([&] {
        return main_.shows("Loaded 1 script module.") && main_.shows("Connected.") &&
               std::any_of(main_.lines.begin(), main_.lines.end(), [](const std::string& line) {
                   return line.starts_with("Loaded 1 package");
               });
    })) << shown();

    // An ordinary command goes first, as the control for both probes. Waiting for it at the server
    // keeps it ahead of the switch to password mode.
    send(action::CommandInput{SharedText("look")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 1; })) << shown();
    // The prompt follows the negotiation on the same connection, so once "Password:" shows,
    // password mode is already on for the input below.
    server_.negotiate(tarvex_testing::TelnetCommand::Will, kEchoOption);
    server_.send_line("Password:");
    ASSERT_TRUE(run_until([&] { return main_.shows("Password:"); })) << shown();
    send(action::CommandInput{SharedText("hunter2;x")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 2; }));
    server_.negotiate(tarvex_testing::TelnetCommand::Wont, kEchoOption);
    server_.send_line("Welcome!");
    server_.send_line("probe");
    // The two probes run in separate isolates, so the wait is for both echoes, in whichever order
    // they come.
    ASSERT_TRUE(run_until([&] {
        return std::any_of(main_.lines.begin(), main_.lines.end(),
                           [](const std::string& line) { return line.starts_with("user saw:"); }) &&
               std::any_of(main_.lines.begin(), main_.lines.end(), [](const std::string& line) {
                   return line.starts_with("package saw:");
               });
    })) << shown();

    // The password went to the game whole, as typed: not split, not run through aliases.
    EXPECT_THAT(server_.lines(), ElementsAre("look", "hunter2;x"));
    for (const std::string_view who : {"user saw:", "package saw:"}) {
        SCOPED_TRACE(who);
        const auto probe =
            std::find_if(main_.lines.begin(), main_.lines.end(),
                         [&](const std::string& line) { return line.starts_with(who); });
        ASSERT_NE(probe, main_.lines.end());
        // Each probe does see the ordinary command, so it is looking in the right places.
        EXPECT_THAT(*probe, HasSubstr("\"send look\""));
        EXPECT_THAT(*probe, HasSubstr("\"alias look"));
        EXPECT_THAT(*probe, HasSubstr("Welcome!"));
        EXPECT_THAT(*probe, HasSubstr(R"("current":"probe")"));
        EXPECT_THAT(*probe, Not(HasSubstr("hunter2")));
    }
    EXPECT_THAT(main_.lines, Not(Contains(HasSubstr("hunter2"))));
}

} // namespace
} // namespace tarvex_engine
