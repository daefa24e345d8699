/*
 * Runs script modules from a test home directory inside a real session runtime and checks the
 * lines that reach the scripted game server. A test writes its module, calls use_engine() to
 * install the script factory, and after that start() and connect(), since the factory has to be in
 * place when the runtime starts. The runtime's events come back through on_event(), which keeps
 * the hotkey id and the linked lines that the tests wait for and act on.
 */
#include "api_entry.hpp"
#include "automations/isolate_token.hpp"
#include "engine.hpp"
#include "engine_harness.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace tarvex_engine {

using tarvex_core::session::LinkTarget;
using tarvex_core::session::SharedLine;
using tarvex_core::session::StyledLine;
using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::SessionEvent;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace event = tarvex_core::session::runtime::event;
namespace {

using ::testing::ElementsAre;
using testing_support::write_file;

constexpr SessionId kOpsSession = 63;

// A user module that reaches the operations as `ops` (the entry module of this build exposes
// them), over a real session runtime and the scripted game server.
class OpsSessionTest : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    OpsSessionTest() : RuntimeThreadTest(kOpsSession) {}

    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    void use_engine() {
        EntryModules entries = api_entry_modules();
        // Modules in the home directory name `ops` without importing it, so the entry module puts
        // the namespace object on globalThis.
        entries.ops_source += "\nimport * as __ops from \"ext:core/ops\";\n"
                              "Object.defineProperty(globalThis, \"ops\", { value: __ops });\n";
        EngineConfig config{.entries = std::move(entries),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(5)};
        start_->build_scripts = script_engine_factory(std::move(config));
    }

    // A buffer update may carry no line, hence the null check before its links are read.
    void on_event(const SessionEvent& event) override {
        if (const auto* added = std::get_if<event::HotkeyAdded>(&event)) hotkey_ = added->hotkey_id;
        if (const auto* batch = std::get_if<event::OutputBatch>(&event)) {
            for (const BufferUpdate& update : *batch->updates)
                if (update.line && !update.line->links.empty()) linked_.push_back(update.line);
        }
    }

    std::optional<std::uint64_t> hotkey_;
    /// The lines shown with links, in order.
    std::vector<SharedLine> linked_;
};

// The click the GUI sends for a line's first link, a script callback.
std::optional<action::LinkClicked> click_on(const StyledLine& line) {
    // front() needs at least one link; on_event() stores no line without one, so entries of
    // linked_ meet this.
    const auto* target = std::get_if<LinkTarget::ScriptCallback>(&line.links.front().target.value);
    if (target == nullptr) return std::nullopt;
    auto token = tarvex_records::automations::parse_isolate_token(target->isolate_token.view());
    if (!token) return std::nullopt;
    return action::LinkClicked{.isolate = token->isolate,
                               .token_number = token->instance,
                               .callback_id = target->callback_id,
                               .session_id = target->session_id};
}

TEST_F(OpsSessionTest, AModulesFunctionTriggersAndHotkeySendToTheGame) {
    // send() returns a closure, so the line goes out when the trigger or hotkey fires, not while
    // the module loads. The two triggers differ in their tenth argument: with 1, "bell" fires
    // once, with 0 "hunger" has no such limit set.
    write_file(home_.path() / "ice" / "modules" / "eat.js", R"js(
const me = ops.op_tarvex_interop_resolve_creator('{"kind":"module","referrer":"eat.js"}');
const here = ops.op_tarvex_get_current_session();
const send = (line) => () => ops.op_tarvex_session_send(here, line);
ops.op_tarvex_create_javascript_function_trigger(me, "hunger", ["^You are hungry"], [], [],
  send("eat"), false, true, false, 0, 0, "");
ops.op_tarvex_create_javascript_function_trigger(me, "bell", ["^Ding"], [], [],
  send("bow"), false, true, false, 1, 0, "");
ops.op_tarvex_create_hotkey(me, "f5", "F5", [], send("flee"));
)js");
    use_engine();
    start();
    connect();
    // The hotkey id arrives as an event of its own, and *hotkey_ below needs it to be set.
    ASSERT_TRUE(run_until([&] { return main_.shows("Loaded 1 script module.") && hotkey_; }))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));

    server_.send_line("Ding");
    server_.send_line("You are hungry.");
    server_.send_line("Ding");
    server_.send_line("Ding");
    // Waiting for "bow" and "eat" before the key press fixes "flee" as the third line.
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 2 && main_.shows("Ding"); }));
    send(action::HotkeyPressed{*hotkey_});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 3; }))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));
    // Let any further (wrong) firing of the one-shot trigger arrive.
    server_.send_line("Ding");
    server_.send_line("end");
    ASSERT_TRUE(run_until([&] { return main_.shows("end"); }));
    // "look" closes the sequence: a second "bow" from the later Dings would stand before it and
    // break the exact match below.
    send(action::CommandInput{SharedText("look")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 4; }));
    EXPECT_THAT(server_.lines(), ElementsAre("bow", "eat", "flee", "look"));
    EXPECT_NE(server_.received_bytes().find("eat\r\n"), std::string::npos);
}

TEST_F(OpsSessionTest, ALinkMadeBeforeAReloadIsDroppedWithAWarningWhenClickedAfterIt) {
    testing_support::log_recorder();
    write_file(home_.path() / "ice" / "modules" / "link.js", R"js(
const here = ops.op_tarvex_get_current_session();
ops.op_tarvex_session_echo_styled(here, "press", new Uint32Array([1, 0, 1, 5, 0, 0, 0x80000000]),
  [() => ops.op_tarvex_session_send(here, "pressed")]);
)js");
    use_engine();
    start();
    connect();
    // The click makes the script send to the game, so the connection must be up as well as the
    // link shown.
    ASSERT_TRUE(run_until([&] { return linked_.size() == 1 && connected_events_ == 1; }))
        << fmt::format("{}", fmt::join(main_.lines, "\n"));
    const std::optional<action::LinkClicked> before = click_on(*linked_[0]);
    ASSERT_TRUE(before);
    send(*before);
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 1; }));

    send(action::Reload{});
    // The reload runs the module again, which echoes a second linked line.
    ASSERT_TRUE(run_until([&] { return linked_.size() == 2; }));
    const std::optional<action::LinkClicked> after = click_on(*linked_[1]);
    ASSERT_TRUE(after);
    // The two clicks can be told apart by this number alone if the isolate and callback id come
    // out equal, so the test means nothing unless it changed.
    ASSERT_NE(after->token_number, before->token_number);
    // The old click goes first. If it still ran, the server would get "pressed" three times before
    // "end"; dropped, it leaves one "pressed" from before the reload and one from the new link.
    send(*before);
    send(*after);
    send(action::CommandInput{SharedText("end")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= 3; }));
    EXPECT_THAT(server_.lines(), ElementsAre("pressed", "pressed", "end"));
    const std::string warning = fmt::format(
        "Dropping link callback into Main: minted by isolate instance {}, live instance is {} "
        "(the line outlived an engine rebuild)",
        before->token_number, after->token_number);
    const std::vector<std::string> lines = testing_support::log_recorder().lines();
    // Exactly one warning: the click on the new link and the one before the reload must not log
    // it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1)
        << fmt::format("{}", fmt::join(lines, "\n"));
}

} // namespace
} // namespace tarvex_engine
