/*
 * Sends automation actions through the dispatcher and checks the answer together with the state
 * left behind. Small builders make the create actions for aliases, triggers and hotkeys; body_of
 * and hotkey_events turn the registry and the GUI events into short texts that the tests compare.
 * The steps of a test share one session, so each starts from what the earlier ones left, and their
 * order fixes script and hotkey ids. Scripts are compiled by the test engine, where the bodies
 * with "syntax error" in them fail.
 */
#include "session/runtime/dispatch/automation_arms.hpp"

#include "session/runtime/dispatch/arms_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using automation::AutomationBody;
using automation::AutomationKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::describe;

using ArmsTest = testing_support::ArmsTest;

using testing_support::texts;

// The creator and isolate are left empty, which makes this one of the user's own saved aliases; a
// pattern error then names the file it is saved in. The default language keeps the body as
// template text.
action::CreateAlias alias(std::string name, std::string pattern, std::string body,
                          tarvex_records::automations::ScriptLang language =
                              tarvex_records::automations::ScriptLang::Plaintext,
                          bool enabled = true) {
    return {.definition = {.pattern = std::move(pattern),
                           .script = std::move(body),
                           .enabled = enabled,
                           .language = language},
            .creator = {},
            .name = SharedText(std::move(name)),
            .isolate = {}};
}

// Triggers take a list of patterns, so the single one is wrapped. enabled is not set, and the
// tests below rely on its default being true.
action::CreateTrigger trigger(std::string name, std::string pattern, std::string body,
                              tarvex_records::automations::ScriptLang language =
                                  tarvex_records::automations::ScriptLang::Plaintext) {
    return {.definition = {.patterns = std::vector<std::string>{std::move(pattern)},
                           .script = std::move(body),
                           .language = language},
            .creator = {},
            .name = SharedText(std::move(name)),
            .isolate = {}};
}

// A trigger a script of the main isolate makes.
action::CreateTrigger scripts_trigger(std::string name, std::string pattern) {
    action::CreateTrigger made = trigger(std::move(name), std::move(pattern), "grin");
    // Setting the isolate, even to a default id, is what marks the trigger as a script's, and its
    // pattern errors then leave out the saved file.
    made.isolate = tarvex_records::automations::IsolateId{};
    return made;
}

// The body of the user's automation of that kind and name: "template <text>", "script <n>",
// "handler <n>", with " (off)" when disabled, or "none".
std::string body_of(automation::AutomationRegistry& registry, AutomationKind kind,
                    std::string_view name) {
    // The empty creator selects the user's automations. The result is a null pointer when the name
    // is unknown, so it is tested before the body is read.
    const automation::RuntimeAutomation* found =
        automation::registry_find(registry, kind, {}, name);
    if (!found) return "none";
    std::string text;
    if (const auto* t = std::get_if<AutomationBody::Template>(&found->body.value)) {
        text = "template " + t->text.str();
    } else if (const auto* s = std::get_if<AutomationBody::CompiledScript>(&found->body.value)) {
        text = "script " + std::to_string(s->id);
    } else {
        text = "handler " + std::to_string(std::get<AutomationBody::Handler>(found->body.value).id);
    }
    return found->enabled ? text : text + " (off)";
}

// Runs one list of creations against a single registry. After a failed step the body must be that
// of the last creation that worked, which is why the bad steps reuse the names go and hit.
TEST_F(ArmsTest, CreatingAutomationsCompilesScriptBodiesAndChangesNothingOnAFailure) {
    const auto js = tarvex_records::automations::ScriptLang::JS;
    struct Step {
        std::string_view label;
        RuntimeAction action;
        std::string_view outcome;
        AutomationKind kind;
        std::string_view name;
        std::string_view body_after;
    };
    // The offsets in the pattern errors are where parsing stopped, here the pattern's length: (
    // has 1 character, (x has 2 and ^(k [a- has 7. The failed compile before send('n') takes no
    // id, so that body is script 0 and grin() is script 1.
    const Step steps[] = {
        {"text alias", alias("go", "^go$", "north"), "continue", AutomationKind::Alias, "go",
         "template north"},
        {"script that does not compile keeps the old alias",
         alias("go", "^go$", "a syntax error", js), "error SyntaxError: a syntax error",
         AutomationKind::Alias, "go", "template north"},
        {"bad saved pattern keeps the old alias and names it and its file",
         alias("go", "(", "south"),
         "error alias 'go' in aliases/aliases.json: missing closing parenthesis at offset 1",
         AutomationKind::Alias, "go", "template north"},
        {"script alias replaces in place", alias("go", "^go$", "send('n')", js), "continue",
         AutomationKind::Alias, "go", "script 0"},
        {"saved alias switched off stays off",
         alias("off", "^x$", "y", tarvex_records::automations::ScriptLang::Plaintext, false),
         "continue", AutomationKind::Alias, "off", "template y (off)"},
        {"function alias",
         action::CreateScriptAlias{.creator = {},
                                   .name = SharedText("fn"),
                                   .patterns = texts({"^fn$"}),
                                   .handler = {7},
                                   .fire_limit = {},
                                   .source = {},
                                   .isolate = {}},
         "continue", AutomationKind::Alias, "fn", "handler 7"},
        {"text trigger", trigger("hit", "^You hit", "grin"), "continue", AutomationKind::Trigger,
         "hit", "template grin"},
        {"trigger script that does not compile", trigger("hit", "^You hit", "syntax error", js),
         "error SyntaxError: syntax error", AutomationKind::Trigger, "hit", "template grin"},
        {"bad saved trigger pattern", trigger("hit", "^(k [a-", "grin"),
         "error trigger 'hit' in triggers/triggers.json: missing terminating ] for character "
         "class at offset 7",
         AutomationKind::Trigger, "hit", "template grin"},
        {"a script's bad trigger pattern names no file", scripts_trigger("hit", "(x"),
         "error trigger 'hit': missing closing parenthesis at offset 2", AutomationKind::Trigger,
         "hit", "template grin"},
        {"script trigger", trigger("hit", "^You hit", "grin()", js), "continue",
         AutomationKind::Trigger, "hit", "script 1"},
        {"function trigger",
         action::CreateScriptTrigger{.creator = {},
                                     .name = SharedText("ft"),
                                     .patterns = texts({"x"}),
                                     .raw_patterns = {},
                                     .anti_patterns = {},
                                     .handler = {9},
                                     .enabled = false,
                                     .fire_limit = {},
                                     .line_limit = {},
                                     .source = {},
                                     .isolate = {}},
         "continue", AutomationKind::Trigger, "ft", "handler 9 (off)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // The action is copied because the table is const. StartsWith leaves room for more text
        // after the part of an error that is spelled out.
        EXPECT_THAT(describe(dispatch(step.action)), StartsWith(std::string(step.outcome)));
        EXPECT_EQ(body_of(registry(), step.kind, step.name), step.body_after);
    }
    // Bodies that failed to compile are not in the list, and neither are template bodies.
    EXPECT_THAT(engine_->compiled, ElementsAre("send('n')", "grin()"));
}

TEST_F(ArmsTest, EnablingAndRemovingAnswerContinueAndIgnoreMissingAutomations) {
    ASSERT_EQ(describe(dispatch(alias("go", "^go$", "north"))), "continue");
    ASSERT_EQ(describe(dispatch(trigger("hit", "hit", "grin"))), "continue");
    struct Step {
        RuntimeAction action;
        std::string_view alias_after;
        std::string_view trigger_after;
    };
    // Switching off keeps the body, so the alias still reads template north. An unknown name is
    // not an error and creates nothing, and removing go twice gives the same answer both times.
    const Step steps[] = {
        {action::SetAliasEnabled{
             .creator = {}, .name = SharedText("go"), .isolate = {}, .enabled = false},
         "template north (off)", "template grin"},
        {action::SetTriggerEnabled{
             .creator = {}, .name = SharedText("hit"), .isolate = {}, .enabled = false},
         "template north (off)", "template grin (off)"},
        {action::SetAliasEnabled{
             .creator = {}, .name = SharedText("missing"), .isolate = {}, .enabled = true},
         "template north (off)", "template grin (off)"},
        {action::RemoveAlias{.creator = {}, .name = SharedText("go"), .isolate = {}}, "none",
         "template grin (off)"},
        {action::RemoveAlias{.creator = {}, .name = SharedText("go"), .isolate = {}}, "none",
         "template grin (off)"},
        {action::RemoveTrigger{.creator = {}, .name = SharedText("hit"), .isolate = {}}, "none",
         "none"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(runtime_action_name(step.action));
        EXPECT_EQ(describe(dispatch(step.action)), "continue");
        EXPECT_EQ(body_of(registry(), AutomationKind::Alias, "go"), step.alias_after);
        EXPECT_EQ(body_of(registry(), AutomationKind::Trigger, "hit"), step.trigger_after);
    }
}

// All hotkeys made here share the key F1, since the tests press them by id and not by key.
action::CreateHotkey hotkey(std::string name, std::string script,
                            tarvex_records::automations::ScriptLang language =
                                tarvex_records::automations::ScriptLang::Plaintext,
                            bool enabled = true) {
    return {.definition = {.key = "F1",
                           .modifiers = {},
                           .script = std::move(script),
                           .package = {},
                           .language = language,
                           .enabled = enabled},
            .creator = {},
            .name = SharedText(std::move(name)),
            .isolate = {}};
}

// The hotkey events as "added <id> <key>" and "removed <id>".
std::vector<std::string> hotkey_events(const std::vector<SessionEvent>& events) {
    // Other events are skipped, while the order of the two kinds is kept, as the test depends on a
    // removal coming before the next addition.
    std::vector<std::string> told;
    for (const SessionEvent& event : events) {
        if (const auto* added = std::get_if<event::HotkeyAdded>(&event)) {
            told.push_back("added " + std::to_string(added->hotkey_id) + " " +
                           added->definition.key);
        } else if (const auto* removed = std::get_if<event::HotkeyRemoved>(&event)) {
            told.push_back("removed " + std::to_string(removed->hotkey_id));
        }
    }
    return told;
}

TEST_F(ArmsTest, RecreatingAHotkeyRemovesTheOldIdBeforeAddingANewOne) {
    EXPECT_EQ(describe(dispatch(hotkey("walk", "n"))), "continue");
    EXPECT_EQ(describe(dispatch(hotkey("walk", "s"))), "continue");
    EXPECT_EQ(describe(dispatch(
                  action::RemoveHotkey{.creator = {}, .name = SharedText("walk"), .isolate = {}})),
              "continue");
    EXPECT_EQ(describe(dispatch(
                  action::RemoveHotkey{.creator = {}, .name = SharedText("walk"), .isolate = {}})),
              "continue");
    // Creating walk again ends id 1 and gives the new hotkey id 2, so the old id is not reused.
    // The second removal finds nothing and adds no event. events() empties the channel, so this
    // one call covers all four dispatches.
    EXPECT_THAT(hotkey_events(events()),
                ElementsAre("added 1 F1", "removed 1", "added 2 F1", "removed 2"));
    EXPECT_EQ(describe(dispatch(action::HotkeyPressed{2})), "error Hotkey 2 not found");
}

TEST_F(ArmsTest, PressingAHotkeyRunsItsCommandsOrScriptUnlessItIsDisabled) {
    const auto js = tarvex_records::automations::ScriptLang::JS;
    // Script 0 is the first body that compiles, the boom() of hotkey 3. A key press has no pattern
    // match, so the call gets an empty list of matches.
    engine_->bodies[0] = [](const ScriptCall& call) {
        EXPECT_TRUE(call.matches->empty());
        return ScriptCallEnd{ScriptCallEnd::Threw{"Error: boom"}};
    };
    // Ids are given in order from 1, and the presses below depend on it. The broken script still
    // gets its hotkey and answers continue, unlike an alias or trigger; its error goes to the
    // output instead.
    ASSERT_EQ(describe(dispatch(hotkey("text", "n;s"))), "continue");                // id 1
    ASSERT_EQ(describe(dispatch(hotkey("off", "kill", {}, false))), "continue");     // id 2
    ASSERT_EQ(describe(dispatch(hotkey("body", "boom()", js))), "continue");         // id 3
    ASSERT_EQ(describe(dispatch(hotkey("broken", "syntax error", js))), "continue"); // id 4
    // A hotkey bound to a script function the isolate does not have.
    state_.hotkeys.insert({}, "fn", {.body = {automation::HotkeyBody::Handler{5}}}); // id 5

    // The template is cut at the session's separator, a semicolon, and comes back as two follow-up
    // commands, which dispatch returns without running. The outcome is kept in a variable because
    // runs points into it.
    const DispatchOutcome text = dispatch(action::HotkeyPressed{1});
    const auto* runs = std::get_if<DispatchOutcome::FollowUps>(&text.value);
    ASSERT_NE(runs, nullptr);
    std::vector<std::string> commands;
    for (const RuntimeAction& run : runs->actions)
        commands.push_back(std::get<action::ProcessCommand>(run).text.str());
    EXPECT_THAT(commands, ElementsAre("n", "s"));

    EXPECT_EQ(describe(dispatch(action::HotkeyPressed{2})), "continue");
    EXPECT_EQ(describe(dispatch(action::HotkeyPressed{3})), "echo Error: boom");
    // Hotkey 4 exists but has no body that can run, so pressing it does nothing. Hotkey 5 names a
    // missing function and reports that as an echo.
    EXPECT_EQ(describe(dispatch(action::HotkeyPressed{4})), "continue");
    EXPECT_EQ(describe(dispatch(action::HotkeyPressed{5})),
              "echo Error calling Javascript Function: Function 5 not found");
    EXPECT_TRUE(state_.script_actions.empty());

    std::vector<std::string> shown;
    // A line may still wait in the output buffer or may already have gone to the GUI in a batch,
    // so both places are searched.
    for (const BufferUpdate& update : state_.output.pending()) {
        if (update.kind == BufferUpdateKind::Append) shown.push_back(update.line->text);
    }
    for (const SessionEvent& event : events()) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&event)) {
            for (const BufferUpdate& update : *batch->updates) {
                if (update.kind == BufferUpdateKind::Append) shown.push_back(update.line->text);
            }
        }
    }
    // The single line comes from creating hotkey 4. The echo outcomes are not here, since dispatch
    // alone just returns them.
    EXPECT_THAT(shown, ElementsAre("Error adding script: SyntaxError: syntax error"));
}

} // namespace
} // namespace tarvex_core::session::runtime
