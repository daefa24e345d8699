/*
 * Runs the automation ops as scripts call them, inside test isolates, and checks both what each
 * call gives back and the runtime actions it leaves queued. Creating, removing or switching an
 * automation takes effect once its action is dispatched, so a test either reads the queue with
 * `take_described` or has `apply_queued` carry it out before it queries the result. Both empty the
 * same queue, so an action that was described is not applied later. Calls name their owner by an
 * id that resolving a creator hands out, counted from 0 in each isolate, so tests that need an
 * owner resolve it first. The last test repeats create-and-release cycles and watches the size of
 * the callback table.
 */
#include "api_ops/ops_harness.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/dispatch/dispatcher.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::SharedLine;
using tarvex_core::session::styled_line_from_text;
using tarvex_core::session::StyledLine;
using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::dispatch_runtime_message;
using tarvex_core::session::runtime::DispatchOutcome;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SharedTexts;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace automation = tarvex_core::session::runtime::automation;
namespace event = tarvex_core::session::runtime::event;
namespace matcher = tarvex_core::session::runtime::matcher;
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::kUserCreator;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

using testing_support::missing;

// The list pointer must not be null. An empty list gives an empty string, which shows up as `[]`
// in the descriptions.
std::string join(const SharedTexts& list) {
    std::string out;
    for (const std::string& item : *list)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// Flattens an action into one line so that a whole queue can be compared with `ElementsAre`. A
// missing optional prints as `-`, which keeps "no limit" apart from a limit of 0.
std::string describe(const RuntimeAction& action) {
    if (const auto* alias = action_if<action::CreateScriptAlias>(action)) {
        return "fn-alias " + alias->name.str() + " [" + join(alias->patterns) + "] limit " +
               (alias->fire_limit ? std::to_string(*alias->fire_limit) : "-") + " source " +
               (alias->source ? alias->source->str() : "-");
    }
    if (const auto* trigger = action_if<action::CreateScriptTrigger>(action)) {
        return "fn-trigger " + trigger->name.str() + " [" + join(trigger->patterns) + "][" +
               join(trigger->raw_patterns) + "][" + join(trigger->anti_patterns) + "]" +
               (trigger->prompt ? " prompt" : "") + (trigger->enabled ? "" : " off") + " limits " +
               (trigger->fire_limit ? std::to_string(*trigger->fire_limit) : "-") + "/" +
               (trigger->line_limit ? std::to_string(*trigger->line_limit) : "-");
    }
    // A text alias holds a single pattern, shown between slashes, where a function alias shows its
    // list in brackets.
    if (const auto* alias = action_if<action::CreateAlias>(action)) {
        return "text-alias " + alias->name.str() + " /" + alias->definition.pattern + "/ " +
               alias->definition.script.value_or("-") + " limit " +
               (alias->fire_limit ? std::to_string(*alias->fire_limit) : "-");
    }
    if (const auto* trigger = action_if<action::CreateTrigger>(action)) {
        const auto& d = trigger->definition;
        // Shows only which of the three pattern lists are present, by letter: a trigger with raw
        // patterns alone gives ` - r -`. The patterns themselves and the enabled and prompt flags
        // are left out, so a test that cares about those has to query them.
        return "text-trigger " + trigger->name.str() + (d.patterns ? " p" : " -") +
               (d.raw_patterns ? " r" : " -") + (d.anti_patterns ? " a" : " -") + " " +
               d.script.value_or("-") + " limits " +
               (trigger->fire_limit ? std::to_string(*trigger->fire_limit) : "-") + "/" +
               (trigger->line_limit ? std::to_string(*trigger->line_limit) : "-");
    }
    if (const auto* change = action_if<action::SetTriggerEnabled>(action))
        return "trigger-enabled " + change->name.str() + (change->enabled ? " on" : " off");
    if (const auto* change = action_if<action::SetAliasEnabled>(action))
        return "alias-enabled " + change->name.str() + (change->enabled ? " on" : " off");
    if (const auto* remove = action_if<action::RemoveAlias>(action))
        return "remove-alias " + remove->name.str();
    if (const auto* remove = action_if<action::RemoveTrigger>(action))
        return "remove-trigger " + remove->name.str();
    // Hotkey actions are among those that end here; their test checks the events they cause
    // instead.
    return "other";
}

// Dispatches `action` as the run loop does; the tests read what it queued, not the outcome.
boost::asio::awaitable<void>
dispatch_dropping_outcome(tarvex_core::session::runtime::SessionRuntimeState* state,
                          RuntimeAction action) {
    (void)co_await dispatch_runtime_message(*state, std::move(action));
}

// GoogleTest builds a new fixture for each test, so every test starts with a registry of its own
// and no names left over from another.
class AutomationOpsTest : public OpsHarness {
protected:
    AutomationOpsTest() {
        state_->automations = std::make_unique<automation::RegistryRunner>(
            automation::AutomationRegistry(SharedText(";")));
    }

    std::vector<std::string> take_described() {
        std::vector<std::string> out;
        for (const RuntimeAction& action : take_actions())
            out.push_back(describe(action));
        return out;
    }

    // Applies the queued actions as the session's dispatcher does.
    void apply_queued() {
        // Actions run one at a time in the order they were queued, each finished before the next
        // starts. A cycle that creates a trigger and then removes it depends on this.
        for (RuntimeAction& action : take_actions()) {
            bool done = false;
            boost::asio::co_spawn(io_, dispatch_dropping_outcome(&*state_, std::move(action)),
                                  [&](std::exception_ptr failure) {
                                      // Rethrowing from the completion handler carries a dispatch
                                      // failure out through the code that runs `io_`, so it
                                      // surfaces at once rather than as a timeout.
                                      if (failure) std::rethrow_exception(failure);
                                      done = true;
                                  });
            ASSERT_TRUE(tarvex_testing::run_until(io_, std::chrono::milliseconds(5000),
                                                  [&] { return done; }));
        }
    }
};

TEST_F(AutomationOpsTest, APackageWithoutGrantsIsRefusedWhateverTheCreatorId) {
    TestIsolate& bare = make_isolate(package("acme", "tools"),
                                     tarvex_records::script_packages::TarvexCapabilities{});
    // `item` is the grant that the refusal is expected to name.
    struct Case {
        std::string call;
        std::string_view item;
    };
    // None of the ids 0, 5 and 99 was resolved in this isolate. An answer about an unknown id
    // would therefore show that the id was looked at before the grant. The two hotkey ops have no
    // grant of their own here and are refused under `triggers`.
    const Case kCases[] = {
        {"ops.op_tarvex_create_javascript_function_alias(0, 'a', ['x'], () => 1, false, 0, '')",
         "aliases"},
        {"ops.op_tarvex_create_javascript_function_trigger(0, 't', ['x'], [], [], () => 1, false, "
         "true, false, 0, 0, '')",
         "triggers"},
        {"ops.op_tarvex_create_simple_alias(5, 'a', ['x'], 'y', false, 0)", "aliases"},
        {"ops.op_tarvex_create_simple_trigger(5, 't', ['x'], [], [], 'y', false, true, false, 0, "
         "0)",
         "triggers"},
        {"ops.op_tarvex_alias_exists(99, 'a')", "aliases"},
        {"ops.op_tarvex_trigger_exists(99, 't')", "triggers"},
        {"ops.op_tarvex_list_aliases(99)", "aliases"},
        {"ops.op_tarvex_list_triggers(99)", "triggers"},
        {"ops.op_tarvex_get_alias(99, 'a')", "aliases"},
        {"ops.op_tarvex_get_trigger(99, 't')", "triggers"},
        {"ops.op_tarvex_remove_alias(99, 'a')", "aliases"},
        {"ops.op_tarvex_remove_trigger(99, 't')", "triggers"},
        {"ops.op_tarvex_set_alias_enabled(99, 'a', true)", "aliases"},
        {"ops.op_tarvex_set_trigger_enabled(99, 't', false)", "triggers"},
        {"ops.op_tarvex_create_hotkey(99, 'k', 'F1', [], () => 1)", "triggers"},
        {"ops.op_tarvex_remove_hotkey(99, 'k')", "triggers"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(bare, c.call), missing(c.item));
    }
    // A refused call must also leave nothing behind for the dispatcher.
    EXPECT_THAT(take_actions(), IsEmpty());
}

TEST_F(AutomationOpsTest, CreationsQueueTheirActionsAndSingletonsClaimOnce) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    const std::string fn_alias = "ops.op_tarvex_create_javascript_function_alias(0, ";
    const std::string fn_trigger = "ops.op_tarvex_create_javascript_function_trigger(0, ";
    // The number in the pattern list is accepted and turned into text, so the action below lists
    // `^eat$,1`.
    EXPECT_EQ(eval(main, fn_alias + "'eat', ['^eat$', 1], () => 1, false, 0, '')"), "true");
    // The `true` after the function makes this a singleton: the first call claims the name `one`
    // and the repeat below gets false. The 1 is the fire limit, and `src` the source.
    EXPECT_EQ(eval(main, fn_alias + "'one', [], () => 1, true, 1, 'src')"), "true");
    EXPECT_EQ(eval(main, fn_alias + "'one', [], () => 1, true, 0, '')"), "false");
    // Text and function forms share the keys; the trigger kind has its own.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_simple_alias(0, 'one', ['x'], 'y', true, 0)"),
              "false");
    // Only a real `true` enables, so the 7 leaves this trigger off. The two numbers that follow
    // are the fire and line limits; 0 stands for none, hence `-/2` in the description.
    EXPECT_EQ(eval(main, fn_trigger + "'one', ['hungry'], [], ['not'], () => 1, true, 7, true, "
                                      "0, 2, '')"),
              "true");
    // Two patterns go in, but the text alias keeps the first, `^go$`.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_simple_alias(0, 'go', ['^go$', 'x'], 'north', "
                         "false, 1)"),
              "true");
    // The escapes are undone twice, once by C++ and once by the script, so the pattern that
    // arrives is `\e`. With the other two lists empty, the description reads `- r -`.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_simple_trigger(0, 'raw', [], ['\\\\e'], [], 'eat', "
                         "false, false, false, 0, 3)"),
              "true");
    // A pattern list that cannot be read gives false; a bad pattern or creator id throws.
    EXPECT_EQ(eval(main, fn_alias + "'x', [{toString() { throw 1; }}], () => 1, false, 0, '')"),
              "false");
    EXPECT_EQ(eval(main, fn_alias + "'x', ['(open'], () => 1, true, 0, '')"),
              "Error: tarvex: invalid pattern \"(open\": " +
                  matcher::Regex::compile("(open").error().full_text());
    // The call before asked for the singleton `x` and threw on its pattern. Success here shows
    // that a failed creation does not keep the name claimed.
    EXPECT_EQ(eval(main, fn_alias + "'x', [], () => 1, true, 0, '')"), "true");
    // 2147483648 is 2 to the power of 31, one more than the largest signed 32-bit number. The
    // error shows that such an id is taken for an event, unlike the 12 below, which is merely an
    // unknown root.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_javascript_function_alias(2147483648, 'x', [], "
                         "() => 1, false, 0, '')"),
              "Error: tarvex: interop id 2147483648 names an event, not a root");
    EXPECT_EQ(eval(main, "ops.op_tarvex_remove_alias(12, 'x')"),
              "Error: tarvex: unknown interop root id 12");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_javascript_function_alias(0, 'x', [], 1, false, "
                         "0, '')"),
              "TypeError: expected Function");
    // Six actions for the six calls that returned true, in call order. The calls that returned
    // false or threw queued nothing.
    EXPECT_THAT(
        take_described(),
        ElementsAre("fn-alias eat [^eat$,1] limit - source -", "fn-alias one [] limit 1 source src",
                    "fn-trigger one [hungry][][not] prompt off limits -/2",
                    "text-alias go /^go$/ north limit 1", "text-trigger raw - r - eat limits -/3",
                    "fn-alias x [] limit - source -"));
}

TEST_F(AutomationOpsTest, SingletonKeysIgnoreThePackageVersion) {
    // Aliases are the one grant these packages need, since the test creates nothing else.
    tarvex_records::script_packages::TarvexCapabilities grants;
    grants.aliases = true;
    TestIsolate& first = make_isolate(package("acme", "tools", "1.0.0"), grants);
    TestIsolate& second = make_isolate(package("acme", "tools", "2.0.0"), grants);
    const std::string creator = R"(ops.op_tarvex_interop_resolve_creator('{"kind":"package",)"
                                R"("owner":"acme","name":"tools","version":"VERSION"}'))";
    // Fills the version into a copy of the call, replacing the seven characters of `VERSION`, so
    // the template can be used again for the other isolate.
    auto resolve = [&](TestIsolate& isolate, std::string version) {
        std::string call = creator;
        call.replace(call.find("VERSION"), 7, version);
        return eval(isolate, call);
    };
    // Both resolve to 0 because each isolate counts its own ids. The equal numbers therefore say
    // nothing about whether the two share an owner.
    ASSERT_EQ(resolve(first, "1.0.0"), "0");
    ASSERT_EQ(resolve(second, "2.0.0"), "0");
    const std::string create = "ops.op_tarvex_create_simple_alias(0, 'a', ['x'], 'y', true, 0)";
    EXPECT_EQ(eval(first, create), "true");
    // The claim reaches across isolates: owner, name and alias match, and the differing version
    // does not make it a new key.
    EXPECT_EQ(eval(second, create), "false");
}

TEST_F(AutomationOpsTest, QueriesSeeTheOwnersAutomationsOnceApplied) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    // A second creator in the same isolate gets the next id. From here on 0 is the user and 1 the
    // module, and both create a trigger called `hunger` to show that names are kept apart by
    // owner.
    ASSERT_EQ(
        eval(
            main,
            R"(ops.op_tarvex_interop_resolve_creator('{"kind":"module","referrer":"file:///m.js"}'))"),
        "1");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_javascript_function_trigger(0, 'hunger', "
                         "['^You are hungry'], [], [], () => 1, false, true, false, 0, 0, '')"),
              "true");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_simple_trigger(1, 'hunger', ['^Hungry'], [], [], "
                         "'eat', false, true, false, 0, 0)"),
              "true");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_simple_alias(1, 'go', ['^go$'], 'north', false, 0)"),
              "true");
    // Not yet applied: nothing to see.
    EXPECT_EQ(eval(main, "ops.op_tarvex_trigger_exists(0, 'hunger')"), "false");
    // A lookup that finds nothing gives null rather than throwing.
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_trigger(0, 'hunger'))"), "null");
    apply_queued();
    EXPECT_EQ(eval(main, "ops.op_tarvex_trigger_exists(0, 'hunger')"), "true");
    // Names are compared with their case.
    EXPECT_EQ(eval(main, "ops.op_tarvex_trigger_exists(0, 'Hunger')"), "false");
    // Asking as owner 1 has to bring back `^Hungry`; the user's trigger of the same name has the
    // pattern `^You are hungry`.
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_trigger(1, 'hunger'))"),
              R"({"name":"hunger","pattern":"^Hungry","enabled":true})");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_list_triggers(0))"), R"(["hunger"])");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_list_aliases(0))"), "[]");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_list_aliases(1))"), R"(["go"])");

    // Only `true` enables; a removal leaves the other owner's trigger alone.
    EXPECT_EQ(eval(main, "ops.op_tarvex_set_trigger_enabled(1, 'hunger', 1)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_remove_trigger(0, 'hunger')"), "undefined");
    // Removing a name that does not exist is still queued; the op does not look it up first.
    EXPECT_EQ(eval(main, "ops.op_tarvex_remove_alias(1, 'never')"), "undefined");
    // Reading the descriptions empties the queue without applying it, so the first two calls are
    // made again below before `apply_queued`.
    EXPECT_THAT(take_described(), ElementsAre("trigger-enabled hunger off", "remove-trigger hunger",
                                              "remove-alias never"));
    EXPECT_EQ(eval(main, "ops.op_tarvex_set_trigger_enabled(1, 'hunger', 1)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_remove_trigger(0, 'hunger')"), "undefined");
    apply_queued();
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_trigger(0, 'hunger'))"), "null");
    // The module's trigger is still there, now disabled by the 1 that was passed in place of
    // `true`.
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_trigger(1, 'hunger'))"),
              R"({"name":"hunger","pattern":"^Hungry","enabled":false})");

    // Another isolate with an equal creator is another owner.
    TestIsolate& other = make_isolate(package("acme", "tools"), all_grants());
    ASSERT_EQ(
        eval(
            other,
            R"(ops.op_tarvex_interop_resolve_creator('{"kind":"module","referrer":"file:///m.js"}'))"),
        "0");
    // The module's `hunger` still exists in the main isolate at this point, so the empty list
    // comes from the difference in owner and not from the removal above.
    EXPECT_EQ(eval(other, "JSON.stringify(ops.op_tarvex_list_triggers(0))"), "[]");
}

TEST_F(AutomationOpsTest, AHotkeyCallsItsFunctionAndReplacingItWithdrawsTheOldId) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    run(main, "globalThis.pressed = 0;");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_hotkey(0, 'ctrl+f1', 'F1', ['ctrl'], "
                         "() => { pressed += 1; })"),
              "undefined");
    // Modifiers have to be strings; unlike an alias pattern, a number is not turned into text.
    // Neither this call nor the next may queue anything, or the receives further down would find
    // extra events.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_hotkey(0, 'x', 'F2', [1], () => 1)"),
              "TypeError: invalid type; expected: string, got: Number");
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_hotkey(0, 'x', 'F2', [], 1)"),
              "TypeError: expected Function");
    apply_queued();
    // No waiting is needed, because `apply_queued` returns after the dispatch has finished and the
    // event is already there.
    auto added = output_rx_->try_receive();
    ASSERT_TRUE(added.has_value());
    const auto* first = std::get_if<event::HotkeyAdded>(&added->event);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->definition.key, "F1");
    EXPECT_THAT(first->definition.modifiers, ElementsAre("ctrl"));
    EXPECT_EQ(first->definition.language, tarvex_records::automations::ScriptLang::JS);
    // The event carries only the id and the definition. The binding to the script function stays
    // in the session state and is found through that id.
    const automation::RuntimeHotkey* bound = state_->hotkeys.find(first->hotkey_id);
    ASSERT_NE(bound, nullptr);
    const auto* handler = std::get_if<automation::HotkeyBody::Handler>(&bound->body.value);
    ASSERT_NE(handler, nullptr);
    {
        // V8 needs the isolate entered first, then a handle scope for the locals made here, then
        // the context. The block closes all three before `eval` is used again.
        tarvex_jsrt::runtime::Runtime& runtime = *main.runtime;
        v8::Isolate* isolate = runtime.isolate();
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handles(isolate);
        v8::Local<v8::Context> context = runtime.context();
        v8::Context::Scope context_scope(context);
        v8::Local<v8::Function> function;
        ASSERT_TRUE(main.callbacks->get(isolate, handler->id).ToLocal(&function));
        // `Call` gives an empty result when the function throws, so this checks that the handler
        // ran to its end.
        EXPECT_FALSE(function->Call(context, v8::Undefined(isolate), 0, nullptr).IsEmpty());
    }
    EXPECT_EQ(eval(main, "pressed"), "1");

    // The same name again, now without modifiers, replaces the binding. That has to arrive as a
    // removal of the old id followed by an addition, which is the order of the receives below.
    EXPECT_EQ(eval(main, "ops.op_tarvex_create_hotkey(0, 'ctrl+f1', 'F1', [], () => 2)"),
              "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_remove_hotkey(0, 'never')"), "undefined");
    apply_queued();
    auto removed = output_rx_->try_receive();
    ASSERT_TRUE(removed.has_value());
    const auto* gone = std::get_if<event::HotkeyRemoved>(&removed->event);
    ASSERT_NE(gone, nullptr);
    // `first` points into `added`, which has to stay alive until the comparisons with the second
    // hotkey are done.
    EXPECT_EQ(gone->hotkey_id, first->hotkey_id);
    auto again = output_rx_->try_receive();
    ASSERT_TRUE(again.has_value());
    const auto* second = std::get_if<event::HotkeyAdded>(&again->event);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->hotkey_id, first->hotkey_id);
    // Nothing is left over, so removing the unknown `never` sent no event.
    EXPECT_FALSE(output_rx_->try_receive().has_value());
}

// What lets go of a script function, done many times over, leaves its slot for the next one:
// the callback table stays as small as the functions alive at once.
TEST_F(AutomationOpsTest, EveryWayOfLettingGoOfAFunctionFreesItsSlotForTheNext) {
    // `cycle` is one script expression that creates a function and lets go of one. `fire_ping`
    // marks the case where letting go takes a matching line as well.
    struct Case {
        std::string_view name;
        std::string_view cycle;
        bool fire_ping = false;
    };
    // The comma expressions create and remove within a single `eval`. The two "replaced" cases
    // only create: each round pushes out the function of the round before, so the last one stays
    // alive.
    constexpr Case kCases[] = {
        {"off", "ops.op_tarvex_off('e', ops.op_tarvex_on('e', () => {}))"},
        {"unwatch",
         "ops.op_tarvex_store_unwatch(ops.op_tarvex_store_watch('user', 'a', () => {}, false))"},
        {"removed trigger", "ops.op_tarvex_create_javascript_function_trigger(0, 't', ['^x'], [], "
                            "[], () => {}, false, true, false, 0, 0, ''), "
                            "ops.op_tarvex_remove_trigger(0, 't')"},
        {"removed alias", "ops.op_tarvex_create_javascript_function_alias(0, 'a', ['^x'], "
                          "() => {}, false, 0, ''), ops.op_tarvex_remove_alias(0, 'a')"},
        {"replaced hotkey", "ops.op_tarvex_create_hotkey(0, 'k', 'F1', [], () => {})"},
        {"replaced procedure implementation", "ops.op_tarvex_procedure_on(0, 'p', () => {})"},
        {"one-shot trigger that fired",
         "ops.op_tarvex_create_javascript_function_trigger(0, 'once', ['^ping'], [], [], "
         "() => { fired += 1; }, false, true, false, 1, 0, '')",
         true},
    };
    const SharedLine ping = std::make_shared<const StyledLine>(
        styled_line_from_text("ping", Color::DefaultForeground{}));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a rebuilt harness, so functions held by the previous case do not
        // count towards this one's table size.
        rebuild();
        TestIsolate& main = make_isolate();
        ASSERT_EQ(eval(main, kUserCreator), "0");
        run(main, "globalThis.fired = 0;");
        // With 200 rounds, a way of letting go that kept one slot each time would leave about 200
        // entries, far beyond the bound checked at the end.
        for (int i = 0; i < 200; ++i) {
            ASSERT_NE(eval(main, c.cycle), "script error");
            apply_queued();
            // Takes out the events that the hotkey case sends each round, so they do not pile up
            // over the 200 rounds.
            while (output_rx_->try_receive()) {
            }
            if (!c.fire_ping) continue;
            // The line can match only after `apply_queued` has put the trigger in the registry.
            // Processing it collects the script call, and `deliver_all` then runs it.
            ASSERT_TRUE(state_->automations->process_line(ping, state_->script_actions));
            EXPECT_EQ(deliver_all(), 1);
            // Drops what the firing may have queued, so the next round applies only its own cycle.
            take_actions();
        }
        if (c.fire_ping) {
            // One firing in each of the 200 rounds. This proves the handler really ran before its
            // slot was given back.
            EXPECT_EQ(eval(main, "fired"), "200");
        }
        // Two rather than one, because a replacement is created while the function it replaces can
        // still be held.
        EXPECT_LE(main.callbacks->size(), 2U);
    }
}

} // namespace
} // namespace tarvex_engine::api_ops
