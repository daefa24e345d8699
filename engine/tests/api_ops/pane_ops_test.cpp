/*
 * Calls the pane operations as script code in test isolates and checks both the text each call
 * gives back and the runtime actions it queued. Calls on the harness's own session are checked
 * against that session's panes and queue there, while calls on another session are passed to it
 * unresolved and read from other_. Taking the actions empties the queue, so an expectation covers
 * what was queued since the last take, and set-up splits are drained before the part under test.
 */
#include "api_ops/ops_harness.hpp"
#include "session/registry/session_registry.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::SharedLine;
using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::PaneNameId;
using tarvex_core::session::runtime::PaneTarget;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

// Registered through other_, so actions sent to it can be read back.
constexpr SessionId kOther = 78;
// Registered nowhere: an action for it ends as a log line that quotes this number.
constexpr SessionId kNobody = 9998;

using testing_support::missing;

// A pane of the own session shows as its name id, such as "#1", and a pane of another session as
// the name the script gave, since that name has not been looked up here.
std::string target_text(const PaneTarget& target) {
    if (const auto* id = std::get_if<PaneNameId>(&target.pane)) return fmt::format("#{}", *id);
    return std::get<SharedText>(target.pane).str();
}

std::string describe(const RuntimeAction& action) {
    if (const auto* created = action_if<action::PaneCreated>(action)) {
        // Stays empty when the action has no size, so "created s1 id 3 beside 0" also states that
        // the width was discarded.
        std::string size;
        if (created->size.width) size = fmt::format(" w{}", *created->size.width);
        if (created->size.height) size = fmt::format(" h{}", *created->size.height);
        return fmt::format("created {} id {} beside {}{}", created->pane.name.view(),
                           created->pane.id, created->reference_pane, size);
    }
    if (const auto* changed = action_if<action::PaneChanged>(action))
        return "changed " + changed->pane.name.str();
    if (const auto* closed = action_if<action::PaneClosed>(action))
        return fmt::format("closed {}", closed->pane);
    if (const auto* clear = action_if<action::PaneClear>(action))
        return "clear " + target_text(clear->target);
    if (const auto* echo = action_if<action::PaneEcho>(action))
        return "echo " + target_text(echo->target) + " " + echo->text.str();
    // Just the text of the lines is compared; styles and links do not appear in the result.
    if (const auto* styled = action_if<action::PaneEchoStyled>(action)) {
        std::string text = "styled " + target_text(styled->target);
        for (const SharedLine& line : *styled->lines)
            text += " [" + line->text + "]";
        return text;
    }
    if (const auto* split = action_if<action::RemotePaneSplit>(action))
        return "remote split " + split->name.str() + " by " + split->reference_pane.str();
    if (const auto* close = action_if<action::RemotePaneClose>(action))
        return "remote close " + close->name.str();
    // An action of a kind not handled above still yields an entry, so it cannot slip past an exact
    // list of expectations.
    return "other";
}

std::vector<std::string> describe_all(const std::vector<RuntimeAction>& actions) {
    std::vector<std::string> out;
    for (const RuntimeAction& action : actions)
        out.push_back(describe(action));
    return out;
}

class PaneOpsTest : public OpsHarness {
protected:
    /// `op(session, args)` as a script call in `isolate`.
    static std::string call(TestIsolate& isolate, std::string_view op, SessionId session,
                            std::string_view args = "") {
        // `args` is pasted in as JavaScript source, so strings in it bring their own quotes:
        // "pane_resolve" on 78 with "'chat'" becomes JSON.stringify(ops.op_tarvex_pane_resolve(78,
        // 'chat')). An op without a result reads "undefined", because JSON.stringify(undefined) is
        // undefined; a missing pane reads "null", and a thrown error comes back as its text.
        std::string code = fmt::format("ops.op_tarvex_{}({}", op, session);
        if (!args.empty()) code += fmt::format(", {}", args);
        return eval(isolate, "JSON.stringify(" + code + "))");
    }

    // `spec` is the source of a JavaScript object. The op takes it last, after the reference pane
    // and the direction.
    std::string split(TestIsolate& isolate, std::string_view spec,
                      std::string_view direction = "right", std::string_view reference = "main") {
        return call(isolate, "pane_split", state_->id,
                    fmt::format("'{}', '{}', {}", reference, direction, spec));
    }

    std::vector<RuntimeAction> take_other() { return other_.take(); }

    // Initialised after the base class, whose state_ it needs, and shares that state's output
    // channel.
    testing_support::OtherSession other_{kOther, state_->output_tx};
};

TEST_F(PaneOpsTest, EveryOpNeedsPanesAndReachOthersForAnotherSession) {
    TestIsolate& bare = make_isolate(package("acme", "bare"),
                                     tarvex_records::script_packages::TarvexCapabilities{});
    tarvex_records::script_packages::TarvexCapabilities panes;
    panes.panes = true;
    TestIsolate& own_only = make_isolate(package("acme", "own"), panes);
    const SessionId own = state_->id;
    struct Case {
        std::string op;
        std::string args;
    };
    // The arguments are well formed, so a refusal can come from the capability check alone. "chat"
    // does not exist in either session, which must not matter because the check comes before the
    // name is looked up.
    const Case kCases[] = {
        {"pane_resolve", "'main'"},
        {"pane_list", ""},
        {"pane_clear", "'main'"},
        {"pane_close", "'chat'"},
        {"pane_split", "'main', 'right', {name: 'chat'}"},
        {"pane_echo", "'main', 'hi'"},
        {"pane_echo_styled", "'main', '', new Uint32Array([0, 0]), []"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(call(bare, c.op, own, c.args), missing("panes"));
        // With both capabilities lacking, "panes" is the one reported, so it is tested ahead of
        // the reach to other sessions.
        EXPECT_EQ(call(bare, c.op, kOther, c.args), missing("panes"));
        EXPECT_EQ(call(own_only, c.op, kOther, c.args), missing("reach-others"));
    }
    EXPECT_THAT(take_actions(), IsEmpty());
    EXPECT_THAT(take_other(), IsEmpty());
    // Its own session needs no reach.
    EXPECT_EQ(call(own_only, "pane_echo", own, "'main', 'hi'"), "undefined");
    // This isolate has no "panes" either, yet the type error wins: arguments are converted before
    // capabilities are checked.
    EXPECT_EQ(eval(bare, "ops.op_tarvex_pane_list('x')"), "TypeError: expected u32");
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("echo #0 hi"));
}

TEST_F(PaneOpsTest, PaneNamesAreFoldedAndKeptApartPerPackage) {
    TestIsolate& main = make_isolate();
    tarvex_records::script_packages::TarvexCapabilities panes;
    panes.panes = true;
    TestIsolate& tools = make_isolate(package("acme", "tools"), panes);
    TestIsolate& other = make_isolate(package("acme", "other"), panes);
    const SessionId own = state_->id;
    // The main pane is shared: a package and the user's scripts get the same id 0, whatever the
    // case of the name.
    const std::string kMain =
        R"({"name":"main","kind":"terminal","isMain":true,"nameId":0,"created":false})";
    EXPECT_EQ(call(tools, "pane_resolve", own, "'MAIN'"), kMain);
    EXPECT_EQ(call(main, "pane_resolve", own, "'main'"), kMain);

    EXPECT_EQ(split(tools, "{name: 'Chat', width: 300}"),
              R"({"name":"Chat","kind":"terminal","isMain":false,"nameId":1,"created":true})");
    // The lookup ignores case but reports the spelling used at creation.
    EXPECT_EQ(call(tools, "pane_resolve", own, "'chat'"),
              R"({"name":"Chat","kind":"terminal","isMain":false,"nameId":1,"created":false})");
    EXPECT_EQ(call(other, "pane_resolve", own, "'Chat'"), "null");
    EXPECT_EQ(call(main, "pane_resolve", own, "'chat'"), "null");
    // The user's own "Chat" is another pane.
    EXPECT_EQ(split(main, "{name: 'Chat', terminal: false}", "bottom", "nowhere"),
              R"({"name":"Chat","kind":"widgets","isMain":false,"nameId":2,"created":true})");
    // A script lists the main pane and the panes of its own package, so the user's "Chat" with id
    // 2 does not show up here.
    EXPECT_EQ(eval(tools, fmt::format("ops.op_tarvex_pane_list({}).map(p => p.name).join()", own)),
              "main,Chat");
    EXPECT_EQ(eval(other, fmt::format("ops.op_tarvex_pane_list({}).map(p => p.name).join()", own)),
              "main");
    // A split whose reference does not resolve goes beside the main pane.
    EXPECT_THAT(describe_all(take_actions()),
                ElementsAre("created Chat id 1 beside 0 w300", "created Chat id 2 beside 0"));

    // Another session: introspection is refused; the rest is sent there.
    EXPECT_EQ(call(main, "pane_list", kOther),
              "Error: tarvex: cross-session pane introspection is not supported "
              "(panes.list/get/exists are own-session only)");
    EXPECT_EQ(call(main, "pane_resolve", kOther, "'main'"),
              "Error: tarvex: cross-session pane introspection is not supported "
              "(panes.list/get/exists are own-session only)");
    // The other session has not acted yet when the call returns, so the result repeats the
    // request: no name id, and `created` is false even if a pane is made later.
    EXPECT_EQ(call(main, "pane_split", kOther, "'main', 'left', {name: 'Chat'}"),
              R"({"name":"Chat","kind":"terminal","isMain":false,"nameId":null,"created":false})");
    EXPECT_EQ(call(main, "pane_clear", kOther, "'Map'"), "undefined");
    // Closing "main" throws for the own session; for another one the request is passed on without
    // that check.
    EXPECT_EQ(call(main, "pane_close", kOther, "'main'"), "undefined");
    EXPECT_EQ(call(main, "pane_echo", kOther, "'Map', 'hi'"), "undefined");
    // The four calls arrive in order and carry names instead of ids.
    EXPECT_THAT(describe_all(take_other()), ElementsAre("remote split Chat by main", "clear Map",
                                                        "remote close main", "echo Map hi"));
    EXPECT_THAT(take_actions(), IsEmpty());
    // The script sees a normal return, so the log is the sole sign that the action went nowhere.
    EXPECT_EQ(call(main, "pane_clear", kNobody, "'x'"), "undefined");
    EXPECT_THAT(logged("Dropping action for unknown session 9998"), SizeIs(1));
}

TEST_F(PaneOpsTest, SplittingGetsOrCreatesAndRefusesWhatTheRegistryRefuses) {
    TestIsolate& main = make_isolate();
    EXPECT_THAT(split(main, "{name: 'Chat'}"), ::testing::HasSubstr("\"created\":true"));
    EXPECT_THAT(split(main, "{name: 'chat'}"), ::testing::HasSubstr("\"created\":false"));
    // Splitting an existing name can still change its title bar, which queues "changed Chat"; the
    // stored spelling stays.
    EXPECT_THAT(split(main, "{name: 'CHAT', titleBar: 'always-show'}"),
                ::testing::HasSubstr(R"("name":"Chat")"));
    // Asking again for the same title bar changes nothing and queues nothing.
    EXPECT_THAT(split(main, "{name: 'CHAT', titleBar: 'always-show'}"),
                ::testing::HasSubstr("\"created\":false"));
    // `terminal` is read by truthiness, so 0 gives a widget pane just as false does.
    EXPECT_THAT(split(main, "{name: 'map', terminal: 0}"),
                ::testing::HasSubstr(R"("kind":"widgets")"));
    // Five splits leave three actions: two creations and one real change.
    EXPECT_THAT(
        describe_all(take_actions()),
        ElementsAre("created Chat id 1 beside 0", "changed Chat", "created map id 2 beside 0"));

    // Serves two tables: `result` is the text returned by the op in kRefused and the description
    // of the queued action in kSizes.
    struct Case {
        std::string spec;
        std::string direction;
        std::string result;
    };
    // "map" was made as a widget pane above, so the default terminal kind conflicts with it, and
    // the main pane is a terminal. Directions are case-sensitive, 65 characters is one past the
    // limit, and a width given as a string is refused, not converted.
    const Case kRefused[] = {
        {"{name: 'map'}", "right",
         "Error: tarvex: pane 'map' already exists with a different kind"},
        {"{name: 'Main', terminal: false}", "right",
         "Error: tarvex: pane 'Main' already exists with a different kind"},
        {"{name: 'x'}", "Left", "Error: tarvex: invalid split direction 'Left'"},
        {"{name: 'x', titleBar: 'hidden'}", "left", "Error: tarvex: invalid titleBar 'hidden'"},
        {"{name: ''}", "left", "Error: tarvex: invalid pane name: name is empty"},
        {"{name: 'a\\u0007'}", "left",
         "Error: tarvex: invalid pane name: name contains control characters"},
        {"{name: 'x'.repeat(65)}", "left",
         "Error: tarvex: invalid pane name: name is longer than 64 characters"},
        {"{name: 'Then'}", "left", "Error: tarvex: 'Then' is a reserved pane name"},
        {"{width: 3}", "left", "TypeError: missing field `name`"},
        {"{name: 5}", "left", "TypeError: invalid type; expected: string, got: Number"},
        {"{name: 'x', width: '3'}", "left",
         "TypeError: invalid type; expected: number, got: string"},
        {"7", "left", "TypeError: invalid type; expected: object, got: Number"},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(split(main, c.spec, c.direction), c.result);
    }
    // Refusals leave no trace: nothing is queued, and the next pane below gets id 3, right after
    // "Chat" and "map", so no id was used up either.
    EXPECT_THAT(take_actions(), IsEmpty());

    // Sizes: only a positive finite 32-bit float along the split's axis.
    const Case kSizes[] = {
        {"{name: 's1', width: 0}", "left", "created s1 id 3 beside 0"},
        {"{name: 's2', width: -4}", "right", "created s2 id 4 beside 0"},
        {"{name: 's3', width: NaN}", "left", "created s3 id 5 beside 0"},
        {"{name: 's4', width: 1e39}", "left", "created s4 id 6 beside 0"},
        {"{name: 's5', height: 120, width: 5}", "top", "created s5 id 7 beside 0 h120"},
        {"{name: 's6', height: 120}", "left", "created s6 id 8 beside 0"},
        {"{name: 's7', width: 2n}", "right", "created s7 id 9 beside 0 w2"},
    };
    // An unusable size is discarded while the split goes ahead. 1e39 is finite as a JavaScript
    // number but beyond the largest 32-bit float, about 3.4e38. "top" reads the height and ignores
    // width 5, "left" ignores a lone height, and the BigInt 2n counts as 2. Taking the actions
    // inside the loop leaves one per case.
    for (const Case& c : kSizes) {
        SCOPED_TRACE(c.spec);
        EXPECT_THAT(split(main, c.spec, c.direction), ::testing::HasSubstr("\"created\":true"));
        EXPECT_THAT(describe_all(take_actions()), ElementsAre(c.result));
    }
    // Sixteen panes beside the main one: a seventeenth is refused, an existing name still splits.
    for (int i = 0; i < 7; ++i)
        (void)split(main, fmt::format("{{name: 'p{}'}}", i));
    (void)take_actions();
    // The main pane, "Chat", "map", s1 to s7 and p0 to p6: 1 + 2 + 7 + 7 = 17.
    EXPECT_EQ(state_->panes.size(), 17U);
    EXPECT_EQ(split(main, "{name: 'one more'}"),
              "Error: tarvex: pane cap exceeded: at most 16 non-main panes per session");
    // "P3" folds to the existing "p3", which is found before the cap is applied.
    EXPECT_THAT(split(main, "{name: 'P3'}"), ::testing::HasSubstr("\"created\":false"));
    EXPECT_THAT(take_actions(), IsEmpty());
}

TEST_F(PaneOpsTest, ClosingAndClearingCheckTheNameInThisSession) {
    TestIsolate& main = make_isolate();
    const SessionId own = state_->id;
    (void)split(main, "{name: 'Chat'}");
    (void)split(main, "{name: 'map', terminal: false}");
    (void)take_actions();
    struct Case {
        std::string op;
        std::string args;
        std::string result;
    };
    // The rows run in order and depend on it: 'CHAT' closes the pane, so 'chat' after it names
    // nothing. Closing an absent pane is quietly accepted, while clearing or echoing to one
    // throws.
    const Case kCases[] = {
        {"pane_clear", "'MAIN'", "undefined"},
        {"pane_clear", "'chat'", "undefined"},
        {"pane_clear", "'map'", "Error: tarvex: pane 'map' has no terminal"},
        {"pane_clear", "'Nowhere'", "Error: tarvex: no pane named 'Nowhere'"},
        {"pane_echo", "'map', 'x'", "Error: tarvex: pane 'map' has no terminal"},
        {"pane_echo", "'Nowhere', 'x'", "Error: tarvex: no pane named 'Nowhere'"},
        {"pane_echo_styled", "'map', '', new Uint32Array([0, 0]), []",
         "Error: tarvex: pane 'map' has no terminal"},
        {"pane_close", "'Main'", "Error: tarvex: the main pane cannot be closed"},
        {"pane_close", "'nowhere'", "undefined"},
        {"pane_close", "'CHAT'", "undefined"},
        {"pane_close", "'chat'", "undefined"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op + " " + c.args);
        EXPECT_EQ(call(main, c.op, own, c.args), c.result);
    }
    // Eight of the eleven rows queue nothing. The ids show what the folded names resolved to: 0
    // for the main pane and 1 for "Chat".
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("clear #0", "clear #1", "closed 1"));
    // The name id outlives the pane: the same name split again has it.
    EXPECT_THAT(split(main, "{name: 'chat'}"), ::testing::HasSubstr("\"nameId\":1"));
}

TEST_F(PaneOpsTest, PaneEchoesQueueForThePaneTheyChecked) {
    TestIsolate& main = make_isolate();
    const SessionId own = state_->id;
    (void)split(main, "{name: 'Chat'}");
    (void)take_actions();
    // The script string holds a real newline, and the text is queued whole as one action, not
    // split into lines.
    EXPECT_EQ(call(main, "pane_echo", own, "'chat', 'one\\ntwo'"), "undefined");
    // Two runs, the second a callback link.
    EXPECT_EQ(call(main, "pane_echo_styled", own,
                   "'CHAT', 'hi!', new Uint32Array([1, 0, 2, 2, 0, 0, 0, 1, 0, 0, 0x80000000]), "
                   "[() => 1]"),
              "undefined");
    // This and the next two calls are refused for a bad payload or argument although the pane is
    // valid.
    EXPECT_EQ(call(main, "pane_echo_styled", own, "'chat', 'x', new Uint32Array([1, 0, 1]), []"),
              "Error: tarvex: truncated styled payload records");
    EXPECT_EQ(call(main, "pane_echo_styled", own,
                   "'chat', 'x', new Uint32Array([1, 0, 1, 1, 0x02000010, 0, 0]), []"),
              "Error: tarvex: unknown ANSI color index");
    EXPECT_EQ(call(main, "pane_echo_styled", own, "'chat', '', new Uint32Array([0, 0]), 5"),
              "TypeError: expected Array");
    // Both accepted echoes carry id 1, as the name is resolved during the call, and the refused
    // ones left nothing behind.
    EXPECT_THAT(describe_all(take_actions()), ElementsAre("echo #1 one\ntwo", "styled #1 [hi!]"));

    // A package without "send" cannot make a send link in its pane.
    tarvex_records::script_packages::TarvexCapabilities panes;
    panes.panes = true;
    TestIsolate& tools = make_isolate(package("acme", "tools"), panes);
    (void)split(tools, "{name: 'log'}");
    (void)take_actions();
    // The package owns the pane and may echo to it; it is the link in the payload that calls for
    // the further capability.
    EXPECT_EQ(call(tools, "pane_echo_styled", own,
                   "'log', 'lookgo', new Uint32Array([1, 1, 1, 2, 0, 0, 0x40000000, 4]), []"),
              missing("send"));
    // The whole echo is refused, so the text does not appear without its link either.
    EXPECT_THAT(take_actions(), IsEmpty());
}

} // namespace
} // namespace tarvex_engine::api_ops
