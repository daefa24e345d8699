/*
 * Checks the ops with which scripts send to, echo to, reload and query sessions, by the actions
 * they leave in two queues: that of the fixture's session and that of a second registered one.
 * describe() reduces an action to a short text, so a whole queue is compared at once, order
 * included. An isolate made without a package needs no grants, while package isolates are limited
 * by the capabilities passed in. The reload tests also depend on real time, because requests are
 * spaced by the clock.
 */
#include "api_ops/ops_harness.hpp"
#include "session/registry/session_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tarvex_engine::api_ops {

using tarvex_core::session::LinkSpan;
using tarvex_core::session::LinkTarget;
using tarvex_core::session::SharedLine;
using tarvex_core::session::StyledLine;
using tarvex_core::session::StyleSpan;
using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

// The literals 77 and 9999 are repeated in scripts and expected log lines below, so neither number
// can be changed here alone.
constexpr SessionId kOther = 77;
constexpr SessionId kNobody = 9999;

// Packs a styled echo from word lists, as the entry module hands it over.
constexpr std::string_view kEchoHelper =
    "globalThis.styled = (id, text, words, callbacks = []) => "
    "ops.op_tarvex_session_echo_styled(id, text, new Uint32Array(words), callbacks);";

class SessionOpsTest : public OpsHarness {
protected:
    // The helper lives on globalThis, which isolates do not share, so a test using another isolate
    // has to run kEchoHelper itself.
    TestIsolate& package_with(tarvex_records::script_packages::TarvexCapabilities grants) {
        TestIsolate& isolate = make_isolate(package("acme", "tools"), grants);
        run(isolate, kEchoHelper);
        return isolate;
    }

    std::vector<RuntimeAction> take_other() { return other_.take(); }

    testing_support::OtherSession other_{kOther, state_->output_tx};
};

// A kind not listed becomes "other" instead of being left out, so an unexpected action still
// breaks a comparison.
std::string describe(const RuntimeAction& action) {
    if (const auto* input = action_if<action::CommandInput>(action))
        return "input " + input->text.str();
    if (const auto* raw = action_if<action::SendRaw>(action)) return "raw " + raw->text.str();
    if (const auto* echo = action_if<action::Echo>(action)) return "echo " + echo->text.str();
    if (const auto* styled = action_if<action::EchoStyled>(action)) {
        std::string lines = "styled";
        for (const SharedLine& line : *styled->lines)
            lines += " [" + line->text + "]";
        return lines;
    }
    if (action_if<action::Reload>(action)) return "reload";
    return "other";
}

std::vector<std::string> describe_all(const std::vector<RuntimeAction>& actions) {
    std::vector<std::string> out;
    for (const RuntimeAction& action : actions)
        out.push_back(describe(action));
    return out;
}

using testing_support::missing;

TEST_F(SessionOpsTest, APackageWithoutGrantsIsToldWhichItemItLacks) {
    TestIsolate& bare = package_with({});
    const std::string own = std::to_string(state_->id);
    const std::string other = std::to_string(kOther);
    struct Case {
        std::string call;
        std::string result;
    };
    // The grant for the action is checked before the one for reaching others: sending to the other
    // session reports send, not reach-others. An id that is not a number fails before grants are
    // looked at. The own character is {} because this test does not register the own session.
    const Case kCases[] = {
        {"ops.op_tarvex_session_send(" + own + ", 'eat')", missing("send")},
        {"ops.op_tarvex_session_send(" + other + ", 'eat')", missing("send")},
        {"ops.op_tarvex_session_send_raw(" + own + ", 'eat')", missing("send-direct")},
        {"ops.op_tarvex_session_echo(" + own + ", 'hi')", missing("echo")},
        {"styled(" + own + ", '', [0, 0])", missing("echo")},
        {"ops.op_tarvex_session_reload(" + other + ")", missing("reach-others")},
        {"ops.op_tarvex_get_sessions()", missing("reach-others")},
        {"ops.op_tarvex_get_session_character(" + other + ")", missing("reach-others")},
        {"ops.op_tarvex_get_current_session()", own},
        {"JSON.stringify(ops.op_tarvex_get_session_character(" + own + "))", "{}"},
        {"ops.op_tarvex_session_send('x', 'eat')", "TypeError: expected u32"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(bare, c.call), c.result);
    }

    tarvex_records::script_packages::TarvexCapabilities sender;
    sender.send = true;
    sender.echo = true;
    TestIsolate& limited = package_with(sender);
    EXPECT_EQ(eval(limited, "ops.op_tarvex_session_send(" + own + ", 'eat')"), "undefined");
    EXPECT_EQ(eval(limited, "ops.op_tarvex_session_send_raw(" + own + ", 'eat')"),
              missing("send-direct"));
    EXPECT_EQ(eval(limited, "ops.op_tarvex_session_echo(" + other + ", 'hi')"),
              missing("reach-others"));
    // An unregistered id gets the same refusal as a registered one, so the answer does not tell
    // which sessions exist.
    EXPECT_EQ(eval(limited, "ops.op_tarvex_session_echo(" + std::to_string(kNobody) + ", 'hi')"),
              missing("reach-others"));
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("input eat"));
    EXPECT_THAT(take_other(), IsEmpty());
}

TEST_F(SessionOpsTest, EachCallQueuesOneActionForItsTarget) {
    TestIsolate& main = make_isolate();
    const std::string own = std::to_string(state_->id);
    const std::string other = std::to_string(kOther);
    // The semicolon here and the line feed in the next call arrive unchanged; the ops do not split
    // the text.
    run(main, "ops.op_tarvex_session_send(" + own + ", 'eat;drink')");
    run(main, "ops.op_tarvex_session_send_raw(" + own + ", 'a\\nb')");
    run(main, "ops.op_tarvex_session_echo(" + own + ", '')");
    run(main, "ops.op_tarvex_session_reload(" + own + ")");
    run(main, "ops.op_tarvex_session_send(" + other + ", 'wave')");
    run(main, "ops.op_tarvex_session_echo(" + other + ", {toString() { return 'shown'; }})");
    // An unknown target is no error for the script: the call returns normally and the drop shows
    // up in the log.
    EXPECT_EQ(eval(main, "ops.op_tarvex_session_send(" + std::to_string(kNobody) + ", 'lost')"),
              "undefined");
    EXPECT_THAT(describe_all(take_actions()),
                ElementsAre("input eat;drink", "raw a\nb", "echo ", "reload"));
    EXPECT_THAT(describe_all(take_other()), ElementsAre("input wave", "echo shown"));
    EXPECT_THAT(logged("Dropping action for unknown session 9999"), ::testing::SizeIs(1));

    // A session whose runtime ended drops what is sent to it.
    other_.close();
    // The id is still known, so the log line differs from the one for an unknown session.
    run(main, "ops.op_tarvex_session_send(" + other + ", 'late')");
    EXPECT_THAT(logged("Dropping action for session 77: runtime has shut down"),
                ::testing::SizeIs(1));
}

TEST_F(SessionOpsTest, StyledEchoGivesMergedSpansAndLinks) {
    TestIsolate& main = make_isolate();
    run(main, kEchoHelper);
    run(main, "globalThis.clicked = 0; globalThis.onClick = () => { clicked += 1; };");
    // Send text "look", then runs "Hi " (red, send link), "the" and "re" (bold red on the
    // role default, which is the default background; callback 0), "!" (unset, callback 0), and a
    // second line without runs.
    const std::string call = "styled(" + std::to_string(state_->id) +
                             ", 'lookHi there!', [2, 1, 4,"
                             " 3, 0x01ff0000, 0, 0x40000000,"
                             " 3, 0x02000009, 0x03000000, 0x80000000,"
                             " 2, 0x02000009, 0, 0x80000000,"
                             " 1, 0, 0x02000004, 0x80000000,"
                             " 0, 4], [onClick])";
    // The words read: 2 lines, 1 send text, then 4 runs for the first line at four words each
    // (length, foreground, background, link), 0 runs for the second line, and last the send text's
    // length, 4. In the text the order is reversed: look comes first, before the runs.
    ASSERT_EQ(eval(main, call), "undefined");
    std::vector<RuntimeAction> actions = take_actions();
    ASSERT_EQ(actions.size(), 1u);
    const auto* styled = action_if<action::EchoStyled>(actions[0]);
    ASSERT_NE(styled, nullptr);
    ASSERT_EQ(styled->lines->size(), 2u);
    const StyledLine& line = *(*styled->lines)[0];
    EXPECT_EQ(line.text, "Hi there!");
    EXPECT_FALSE(line.raw.has_value());
    const Color::DefaultBackground plain;
    // The runs at 3 to 6 and 6 to 8 write their background differently, but the role default and
    // the unset background are the same color, so they merge into 3 to 8. Index 9 becomes bright
    // color 1, that is 8 + 1. An unset foreground becomes Echo.
    EXPECT_THAT(line.spans,
                ElementsAre(StyleSpan{Style{Color::Rgb{255, 0, 0}, plain}, 0, 3},
                            StyleSpan{Style{Color::Ansi{1, true}, plain}, 3, 8},
                            StyleSpan{Style{Color::Echo{}, Color::Ansi{4, false}}, 8, 9}));
    // Links merge independently of styles: callback 0 covers 3 to 9 in one link although the style
    // changes at 8.
    ASSERT_EQ(line.links.size(), 2u);
    EXPECT_EQ(line.links[0], (LinkSpan{LinkTarget::ScriptCommand{SharedText("look")}, 0, 3}));
    const auto* callback = std::get_if<LinkTarget::ScriptCallback>(&line.links[1].target.value);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(line.links[1].start, 3u);
    EXPECT_EQ(line.links[1].end, 9u);
    EXPECT_EQ(callback->session_id, state_->id);
    {
        auto token = main.runtime->op_state().borrow<LinkIsolateToken>();
        EXPECT_EQ(callback->isolate_token.str(), (*token)->text);
    }
    // A line without runs still gets one empty span, 0 to 0, that carries the style.
    EXPECT_EQ(*(*styled->lines)[1],
              (StyledLine{.text = "", .spans = {StyleSpan{Style{Color::Echo{}, plain}, 0, 0}}}));

    // The click finds the echoing function under the link's id.
    {
        // V8 needs the isolate, handle and context scopes, entered in this order, before the
        // function is fetched and called.
        tarvex_jsrt::runtime::Runtime& runtime = *main.runtime;
        v8::Isolate* isolate = runtime.isolate();
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handles(isolate);
        v8::Local<v8::Context> context = runtime.context();
        v8::Context::Scope context_scope(context);
        auto links = runtime.op_state().borrow<LinkCallbacks>();
        v8::Local<v8::Function> function;
        ASSERT_TRUE((*links)->ring.get(isolate, callback->callback_id).ToLocal(&function));
        // Call gives an empty result when the function throws, so this also shows that the click
        // ran to its end.
        EXPECT_FALSE(function->Call(context, v8::Undefined(isolate), 0, nullptr).IsEmpty());
    }
    EXPECT_EQ(eval(main, "clicked"), "1");
}

TEST_F(SessionOpsTest, BadPayloadsAreRefusedWithTheirReason) {
    // Echo is granted so that the payload checks are reached; send is withheld for the check after
    // the loop.
    tarvex_records::script_packages::TarvexCapabilities echo_only;
    echo_only.echo = true;
    TestIsolate& echoer = package_with(echo_only);
    const std::string own = std::to_string(state_->id);
    struct Case {
        std::string text;
        std::string words;
        std::string callbacks;
        std::string reason;
    };
    // The words begin with the line count and the send-text count, so [0] ends too early and [0,
    // 3, 1] promises three lengths but holds one. Lengths count UTF-16 units: the emoji takes two,
    // so a run of 1 cuts it in half. The top byte of a color word is its tag, and an unset color
    // must be zero in full, which 0x00000001 is not. The top two bits of a link word choose its
    // kind and the rest is an index: 0x80000001 asks for callback 1 of a list holding one.
    const Case kCases[] = {
        {"", "[0]", "[]", "truncated styled payload records"},
        {"", "[1, 0]", "[]", "truncated styled payload records"},
        {"", "[0, 3, 1]", "[]", "truncated styled payload records"},
        {"", "[1, 0, 1, 0, 0, 0]", "[]", "truncated styled payload records"},
        {"x", "[0, 0]", "[]", "styled payload has trailing text"},
        {"", "[0, 0, 5]", "[]", "styled payload has trailing records"},
        {"a", "[1, 0, 1, 2, 0, 0, 0]", "[]", "styled payload text shorter than its records"},
        {"\\u{1F600}", "[1, 0, 1, 1, 0, 0, 0]", "[]", "styled payload splits a surrogate pair"},
        {"a\\nb", "[1, 0, 1, 3, 0, 0, 0]", "[]", "styled run may not contain a newline"},
        {"a", "[1, 0, 1, 1, 0x02000010, 0, 0]", "[]", "unknown ANSI color index"},
        {"a", "[1, 0, 1, 1, 0, 0x03000004, 0]", "[]", "unknown role color"},
        {"a", "[1, 0, 1, 1, 0x05000000, 0, 0]", "[]", "unknown color tag"},
        {"a", "[1, 0, 1, 1, 0x00000001, 0, 0]", "[]", "unknown color tag"},
        {"a", "[1, 0, 1, 1, 0, 0, 0xC0000000]", "[]", "unknown link tag"},
        {"a", "[1, 0, 1, 1, 0, 0, 0x00000005]", "[]", "unknown link tag"},
        {"a", "[1, 0, 1, 1, 0, 0, 0x80000001]", "[() => 1]", "link callback index out of range"},
        {"a", "[1, 0, 1, 1, 0, 0, 0]", "[() => 1, 7]", "link callback must be a function"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(eval(echoer, "styled(" + own + ", '" + c.text + "', " + c.words + ", " +
                                   c.callbacks + ")"),
                  "Error: tarvex: " + c.reason);
    }
    // Send-link texts may hold line feeds; making a send link needs "send".
    const std::string with_send =
        "styled(" + own + ", 'a\\nbc', [1, 1, 1, 1, 0, 0, 0x40000000, 3])";
    // The payload itself is valid: a send text of 3 units, line feed included, followed by the run
    // c. What fails is the missing grant.
    EXPECT_EQ(eval(echoer, with_send), missing("send"));
    EXPECT_THAT(take_actions(), IsEmpty());
    TestIsolate& main = make_isolate();
    run(main, kEchoHelper);
    EXPECT_EQ(eval(main, with_send), "undefined");
    // No lines and one send text of length 1 use up a, which leaves b over.
    EXPECT_EQ(eval(main, "styled(" + own + ", 'ab', [0, 1, 1])"),
              "Error: tarvex: styled payload has trailing text");
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("styled [c]"));
}

TEST_F(SessionOpsTest, QueriesListLiveSessionsAndTheirCharacters) {
    TestIsolate& main = make_isolate();
    // The fixture does not register its own session, so it is added here to be listed and to have
    // a character.
    registry::session_registry_register(
        state_->id, std::make_shared<const registry::SessionHandle>(
                        registry::SessionHandle{.server_name = SharedText("ice"),
                                                .character_name = SharedText("Ann"),
                                                .character_subtext = SharedText("the bold"),
                                                .runtime_tx = state_->runtime_tx,
                                                .output_tx = state_->output_tx,
                                                .id = state_->id}));
    // Sorted by number, because JavaScript's plain sort compares as text. The expected string puts
    // the own id first, so that id has to be lower than 77.
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_sessions().sort((a, b) => a - b).join(',')"),
              std::to_string(state_->id) + "," + std::to_string(kOther));
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_session_character(" +
                             std::to_string(state_->id) + "))"),
              R"({"name":"Ann","subtext":"the bold"})");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_session_character(77))"),
              R"({"name":"Bo","subtext":""})");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_session_character(9999))"), "{}");
    registry::session_registry_unregister(state_->id);
}

TEST_F(SessionOpsTest, ReloadRequestsWithinASecondBecomeOne) {
    // Reload spacing is kept per session for the whole process: an id no other test reloads.
    state_->id = 4242;
    TestIsolate& main = make_isolate();
    const std::string own = std::to_string(state_->id);
    run(main, "ops.op_tarvex_session_reload(" + own + ")");
    run(main, "ops.op_tarvex_session_reload(" + own + ")");
    run(main, "ops.op_tarvex_session_reload(" + own + ")");
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("reload"));
    EXPECT_FALSE(state_->runtime_rx.try_receive().has_value());
    // The collapsed request comes a second after the first; a loaded machine may take longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto later = state_->runtime_rx.try_receive();
    while (!later && std::chrono::steady_clock::now() < deadline) {
        // The held request is sent from the io loop, so the loop has to run here; sleeping alone
        // would leave the queue empty.
        io_.run_for(std::chrono::milliseconds(50));
        later = state_->runtime_rx.try_receive();
    }
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(describe(*later), "reload");
    // Runs the loop a little longer to show that the two held requests gave one reload, not two.
    io_.run_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(state_->runtime_rx.try_receive().has_value());
}

TEST_F(SessionOpsTest, ASandboxedPackageReloadsAtMostOnceAMinute) {
    // The two packages share a name but not an owner, so a limit kept by name alone would refuse
    // the second one.
    TestIsolate& hostile = make_isolate(package("hostile", "Reloader"));
    TestIsolate& calm = make_isolate(package("calm", "Reloader"));
    const std::string own = std::to_string(state_->id);
    const std::string reload = "ops.op_tarvex_session_reload(" + own + ")";
    const std::string refusal = "tarvex: reload refused for hostile/Reloader: a package may "
                                "reload the session at most once a minute";
    EXPECT_EQ(eval(hostile, reload), "undefined");
    EXPECT_EQ(eval(hostile, reload), "Error: " + refusal);
    // Well after the session's one-second spacing the package is still refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(eval(hostile, reload), "Error: " + refusal);
    // The pause above also outlasts the session's own spacing, so this reload is queued at once
    // and the next check finds both.
    EXPECT_EQ(eval(calm, reload), "undefined");
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("reload", "reload"));
    EXPECT_THAT(logged(refusal), Not(IsEmpty()));
}

} // namespace
} // namespace tarvex_engine::api_ops
