/*
 * Feeds lines, prompts and commands to a registry and compares the actions it queues, without a
 * session or a script engine. A match either expands a template, whose pieces pass through the
 * aliases one level deeper, or queues a callback with its captures. The registry does not carry
 * out the actions it queues, so removals are made by hand where a test needs them. The order of
 * queued actions is part of what is checked, as are fire and line counts, rebuild flags and the
 * depth limit.
 */
#include "session/runtime/automation/run_automations.hpp"

#include "session/runtime/automation/automation_test_support.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime::automation {
namespace {

using namespace testing_support;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using Actions = std::vector<std::string>;

constexpr std::string_view kDepthMessage = "Script processor bailing, depth limit reached.";

// The ASSERT macros return from the function they stand in, so this must return void; a failure
// here is recorded but does not stop the calling test.
void insert_trigger(AutomationRegistry& registry, const TriggerPayload& payload) {
    ASSERT_THAT(registry_insert_trigger(registry, payload), IsOk());
}

void add_alias(AutomationRegistry& registry, std::string_view name, SharedTexts patterns,
               std::string_view body) {
    ASSERT_THAT(registry_add_text_alias(registry, alias_payload(name, std::move(patterns)),
                                        SharedText(body)),
                IsOk());
}

Actions line_actions(AutomationRegistry& registry, ActionQueue& actions, std::string_view text,
                     std::optional<std::string> raw = std::nullopt) {
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. The queue is
    // read even after a failure, which leaves it empty for the next call.
    EXPECT_THAT(registry_process_line(registry, actions, line_of(text, std::move(raw))), IsOk());
    return take_actions(actions);
}

Actions command_actions(AutomationRegistry& registry, ActionQueue& actions,
                        std::string_view command) {
    EXPECT_THAT(registry_process_command_input(registry, actions, command), IsOk());
    return take_actions(actions);
}

TEST(RunAutomations, CommandsThroughTextAliases) {
    struct Case {
        std::string_view command;
        Actions actions;
    };
    // Each piece queues its own send before the consumed command's own, which is dropped.
    const Case kCases[] = {
        {"look", {"send look"}},
        {"kk orc", {"send kill orc", "send get all from corpse", "send! kk orc"}},
        {"tell bob hi", {"send say to bob: hi", "send! tell bob hi"}},
        {"gg", {"send go", "send! gg"}},
        {"sw", {"send s", "send w", "send! sw"}},
        {"x1", {"send [] []", "send! x1"}},
    };
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    // For "kk orc" the template is cut into "kill $1" and "get all from corpse", giving two sends
    // ahead of the typed command's own.
    add_alias(registry, "kill", texts({"^kk (\\w+)$"}), "kill $1;get all from corpse");
    // Covers both spellings of a named group and both spellings of a reference; in "$who:" the
    // name ends at the colon.
    add_alias(registry, "tell", texts({"^tell (?<who>\\w+) (?P<what>.*)$"}),
              "say to $who: ${what}");
    add_alias(registry, "gg", texts({"^gg$"}), "go");
    add_alias(registry, "sw", texts({"^sw$"}), "s\nw");
    // On "x1" the second group takes no part in the match and a third does not exist; both
    // references expand to nothing, which leaves "[] []".
    add_alias(registry, "x1", texts({"^x(1)(2)?$"}), "[$2] [${3}]");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(command_actions(registry, actions, c.command), c.actions);
    }
}

TEST(RunAutomations, CapturedSeparatorStaysInsideItsCommand) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    insert_trigger(registry,
                   trigger_payload("echo", texts({"^(\\w+) says '(.*)'$"}), "say $1 said $2"));
    // The template is cut before the captures are filled in. Cutting afterwards would turn the
    // captured "x;quit" into a second command, "quit", chosen by whoever wrote the line.
    EXPECT_EQ(line_actions(registry, actions, "Bob says 'x;quit'"),
              (Actions{"send say Bob said x;quit"}));
}

TEST(RunAutomations, TemplateTriggerCommandsPassTheAliases) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    insert_trigger(registry, trigger_payload("flee", texts({"You are hungry"}), "eat;rest"));
    add_alias(registry, "eat", texts({"^eat$"}), "get bread from bag;eat bread");
    // The piece "eat" matches the alias and is replaced by its two commands, while "eat bread"
    // fails the anchored pattern and goes out as it is. The trigger's second piece, "rest",
    // follows only after the first has been fully expanded.
    EXPECT_EQ(line_actions(registry, actions, "You are hungry."),
              (Actions{"send get bread from bag", "send eat bread", "send! eat", "send rest"}));
}

TEST(RunAutomations, DepthLimitStopsSelfMatchingAliases) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    add_alias(registry, "go", texts({"^go$"}), "go");
    EXPECT_THAT(registry_process_command_input(registry, actions, "go"), HasError(kDepthMessage));
    // Each level queues its own send after its template's pieces, so when the deepest level fails,
    // none of the levels above gets to queue anything. The failed firing is not counted either.
    EXPECT_TRUE(take_actions(actions).empty());
    EXPECT_EQ(registry.aliases[0].fire_count, 0u);

    // Adding an alias under the same name replaces the earlier one, so just one pattern matches
    // "go" here.
    add_alias(registry, "go", texts({"^go$"}), "look;go");
    EXPECT_THAT(registry_process_command_input(registry, actions, "go"), HasError(kDepthMessage));
    const Actions queued = take_actions(actions);
    // The typed command runs at depth 0 and its pieces at depth 1. Each level queues "look" before
    // it goes on to "go", so depths 1 to 100 give one each, and the "look" at depth 101 is
    // refused. What was queued before the error stays queued.
    EXPECT_EQ(queued.size(), 100u);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "send look"), 100);

    // The limit itself is still processed.
    const AutomationPass at_limit{.text = "look",
                                  .depth = 100,
                                  .matcher = &registry.alias_matcher,
                                  .kind = AutomationKind::Alias};
    EXPECT_THAT(process_line_automations(registry, actions, at_limit), IsOk());
    AutomationPass past_limit = at_limit;
    past_limit.depth = 101;
    EXPECT_THAT(process_line_automations(registry, actions, past_limit), HasError(kDepthMessage));
}

TEST(RunAutomations, AnAutomationFiresOnceWithItsLowestMatchingPattern) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload twice = trigger_payload("two", texts({"(orc)", "(o)rc"}), "");
    twice.body = {AutomationBody::CompiledScript{7}};
    insert_trigger(registry, twice);
    // Both patterns match, and the first in the list supplies the captures: the whole match and
    // group 1, "orc|orc". The second would have given "orc|o". The second "orc" in the line causes
    // no further firing.
    EXPECT_EQ(line_actions(registry, actions, "an orc and an orc"),
              (Actions{"body 7 depth 1: orc|orc"}));
    EXPECT_EQ(registry.triggers[0].fire_count, 1u);
}

TEST(RunAutomations, TriggersFireInRegistryOrderAndAReplacedOneKeepsItsTurn) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    for (const char* name : {"first", "second", "third"}) {
        insert_trigger(registry, trigger_payload(name, texts({"orc"}), std::string("say ") + name));
    }
    // Inserting under an existing name replaces the trigger in its place, so the new body still
    // runs ahead of the other two.
    insert_trigger(registry, trigger_payload("first", texts({"orc"}), "say first again"));
    EXPECT_EQ(line_actions(registry, actions, "orc"),
              (Actions{"send say first again", "send say second", "send say third"}));
}

TEST(RunAutomations, DisabledAndAntiMatchedTriggersDoNotFire) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload disabled = trigger_payload("disabled", texts({"orc"}), "a");
    disabled.enabled = false;
    // A line limit is set so that the zero line count checked below concerns a trigger that has a
    // limit to count towards.
    disabled.line_limit = 5;
    insert_trigger(registry, disabled);
    TriggerPayload anti = trigger_payload("anti", texts({"orc"}), "b");
    anti.anti_patterns = texts({"dead", "^corpse"});
    insert_trigger(registry, anti);

    // The pattern "dead" is unanchored and matches inside the line, which is enough to hold back
    // the second trigger; one matching anti-pattern suffices.
    EXPECT_EQ(line_actions(registry, actions, "a dead orc"), Actions{});
    EXPECT_EQ(line_actions(registry, actions, "an orc"), (Actions{"send b"}));
    EXPECT_EQ(registry.triggers[0].fire_count, 0u);
    EXPECT_EQ(registry.triggers[0].line_count, 0u);
    EXPECT_EQ(registry.triggers[1].fire_count, 1u);
}

TEST(RunAutomations, FireLimitQueuesRemovalOnEveryFiringUntilHandled) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload once = trigger_payload("once", texts({"orc"}), "kill orc");
    once.fire_limit = 1;
    insert_trigger(registry, once);
    EXPECT_EQ(line_actions(registry, actions, "orc"),
              (Actions{"send kill orc", "remove trigger once"}));
    // Reaching the limit queues a removal but leaves the trigger in place. Until the removal is
    // carried out it fires again, and its count, now above the limit, queues another.
    EXPECT_EQ(line_actions(registry, actions, "orc"),
              (Actions{"send kill orc", "remove trigger once"}));
    // Stands in for whatever handles the queued removal; after it the line matches nothing.
    registry_remove_trigger(registry, user_owner(), "once");
    EXPECT_EQ(line_actions(registry, actions, "orc"), Actions{});
}

TEST(RunAutomations, LineLimitCountsCompleteLinesSeenWhileEnabled) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload limited = trigger_payload("three", texts({"orc"}), "");
    limited.body = {AutomationBody::Handler{3}};
    limited.line_limit = 3;
    insert_trigger(registry, limited);

    EXPECT_EQ(line_actions(registry, actions, "nothing"), Actions{});
    registry_set_trigger_enabled(registry, user_owner(), "three", false);
    EXPECT_EQ(line_actions(registry, actions, "nothing"), Actions{});
    registry_set_trigger_enabled(registry, user_owner(), "three", true);
    ASSERT_THAT(registry_process_partial_line(registry, actions, line_of("prompt>")), IsOk());
    EXPECT_EQ(take_actions(actions), (Actions{"commit prompt>"}));
    EXPECT_EQ(line_actions(registry, actions, "orc"), (Actions{"handler 3 depth 1: orc"}));
    EXPECT_EQ(line_actions(registry, actions, "nothing"), (Actions{"remove trigger three"}));

    // Once the fire limit has queued the removal, the line limit does not queue it again.
    TriggerPayload both = trigger_payload("both", texts({"orc"}), "");
    both.body = {AutomationBody::Handler{4}};
    both.fire_limit = 1;
    both.line_limit = 1;
    insert_trigger(registry, both);
    // The old trigger also matches "orc" and has used up its line limit, so leaving it in would
    // add its own actions to the comparison.
    registry_remove_trigger(registry, user_owner(), "three");
    EXPECT_EQ(line_actions(registry, actions, "orc"),
              (Actions{"handler 4 depth 1: orc", "remove trigger both"}));
}

TEST(RunAutomations, ScriptAliasesShareTheCommandsCaptureCell) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    ASSERT_THAT(registry_add_script_alias(registry, alias_payload("s", texts({"^(a)(b)?(c)"})), 11,
                                          SharedText("capture(true)")),
                IsOk());
    ASSERT_THAT(registry_process_command_input(registry, actions, "ac"), IsOk());
    // The actions are examined in place because the text form drops the pointer to the cell, and
    // that pointer is what this test compares.
    ASSERT_EQ(actions.size(), 2u);
    const auto* body = action_if<action::RunMatchCallback>(actions.at(0));
    ASSERT_NE(body, nullptr);
    const auto& send = std::get<action::SendUnlessCaptured>(actions.at(1));
    // Sharing one cell lets the script body, which is queued first, stop the send that follows it.
    EXPECT_EQ(body->captured, send.captured);
    // The entries are the whole match and then the three groups; the optional group that matched
    // nothing keeps its empty place, so later groups keep their numbers.
    EXPECT_EQ(joined_captures(*body->matches), "ac|a||c");
    EXPECT_EQ(body->depth, 1u);
    // A text alias sets the cell as it fires, but a script alias leaves it clear, since the body
    // has not run yet and may decide either way.
    EXPECT_FALSE(send.captured->load());
}

TEST(RunAutomations, RawPassRunsFirstAndCountsTowardsTheFireLimit) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload both = trigger_payload("red", texts({"orc"}), "plain $0");
    both.raw_patterns = texts({"\\x1b\\[31m(\\w+)"});
    both.fire_limit = 2;
    insert_trigger(registry, both);
    // The raw match takes in the colour code but ends before the reset code, because \w does not
    // match the escape character. The plain pass then fires for the same line, so one line makes
    // two firings and reaches the limit of 2, with a single removal queued.
    EXPECT_EQ(line_actions(registry, actions, "orc", "\x1b[31morc\x1b[0m"),
              (Actions{"send plain \x1b[31morc", "send plain orc", "remove trigger red"}));
    // Without a raw form only the displayed text is tried.
    registry_remove_trigger(registry, user_owner(), "red");
    // Inserting after a removal starts a new count: this one firing stays below the limit, so no
    // removal follows.
    insert_trigger(registry, both);
    EXPECT_EQ(line_actions(registry, actions, "orc"), (Actions{"send plain orc"}));
}

TEST(RunAutomations, PromptsRunOnlyPromptTriggersAndARemovedOneStaysGone) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload prompt = trigger_payload("hp", texts({"^HP:(\\d+)"}), "say $1");
    prompt.prompt = true;
    prompt.fire_limit = 1;
    insert_trigger(registry, prompt);
    insert_trigger(registry, trigger_payload("plain", texts({"HP"}), "plain"));

    ASSERT_THAT(registry_process_partial_line(registry, actions, line_of("HP:12>")), IsOk());
    // The second trigger would match "HP" too, but it is not a prompt trigger and stays silent.
    // The commit comes last, after whatever the prompt triggers queued.
    EXPECT_EQ(take_actions(actions),
              (Actions{"send say 12", "remove trigger hp", "commit HP:12>"}));
    registry_remove_trigger(registry, user_owner(), "hp");
    ASSERT_THAT(registry_process_partial_line(registry, actions, line_of("HP:11>")), IsOk());
    EXPECT_EQ(take_actions(actions), (Actions{"commit HP:11>"}));
}

TEST(RunAutomations, FailingPromptPassQueuesNoCommit) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    TriggerPayload prompt = trigger_payload("loop", texts({">"}), "go");
    prompt.prompt = true;
    insert_trigger(registry, prompt);
    add_alias(registry, "go", texts({"^go$"}), "go");
    // The prompt trigger sends "go", which the alias expands into itself until the depth limit is
    // hit. The error ends the pass before the commit is queued.
    EXPECT_THAT(registry_process_partial_line(registry, actions, line_of(">")),
                HasError(kDepthMessage));
    EXPECT_TRUE(take_actions(actions).empty());
}

TEST(RunAutomations, SeparatorChangesApplyToLaterFirings) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    add_alias(registry, "two", texts({"^two$"}), "a;b&&c");
    EXPECT_EQ(command_actions(registry, actions, "two"),
              (Actions{"send a", "send b&&c", "send! two"}));
    registry_set_settings(registry, SharedText("&&"));
    // The patterns have not changed, so the matcher built for the first command is still good. The
    // body is kept uncut and split at each firing, so the new separator gives "a;b" and "c" with
    // no rebuild.
    EXPECT_FALSE(registry.aliases_dirty);
    EXPECT_EQ(command_actions(registry, actions, "two"),
              (Actions{"send a;b", "send c", "send! two"}));
}

// Distinct literal patterns that together need more automaton states than a set may have.
std::vector<std::string> oversized_literals() {
    constexpr std::size_t kPatterns = 170;
    constexpr std::size_t kBytes = 24'000;
    std::vector<std::string> patterns;
    // The fixed seed gives the same patterns on every run, and the state carries over from one
    // pattern to the next so that they differ. Together they hold 170 * 24,000 = 4,080,000 bytes.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < kPatterns; ++i) {
        std::string pattern;
        for (std::size_t j = 0; j < kBytes; ++j) {
            state = state * 1'103'515'245u + 12'345u;
            // The unsigned state wraps at 32 bits by definition. The upper half is used because
            // the low bits of such a generator repeat quickly. The first state is 1,103,527,590;
            // shifted by 16 it is 16,838, which leaves 16 modulo 26, so the first letter is 'q'.
            pattern.push_back(static_cast<char>('a' + (state >> 16) % 26));
        }
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

TEST(RunAutomations, FailedRebuildIsReportedOnceAndRetriedOnlyAfterAChange) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    insert_trigger(registry, trigger_payload("small", texts({"orc"}), "kill"));
    TriggerPayload huge = trigger_payload("huge", nullptr, "");
    std::vector<std::string> literals = oversized_literals();
    // The list is moved into shared storage, which avoids a second copy of about four megabytes.
    huge.patterns = std::make_shared<const std::vector<std::string>>(std::move(literals));
    insert_trigger(registry, huge);

    const Actions first = line_actions(registry, actions, "orc");
    // Must stop the test on failure, because the next check reads the first element. A single
    // action also shows that the small trigger did not fire: one failed build turns off every
    // trigger in the set.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_THAT(first[0], testing::StartsWith(
                              "echo Error rebuilding the triggers matcher; triggers are off"));
    EXPECT_TRUE(registry.trigger_rebuild_failed);
    EXPECT_EQ(line_actions(registry, actions, "orc"), Actions{});
    // Enabling changes no list, so the failed set is not tried again.
    registry_set_trigger_enabled(registry, user_owner(), "small", true);
    EXPECT_EQ(line_actions(registry, actions, "orc"), Actions{});

    // Removing the huge trigger changes the list, so the next line builds the matcher again; this
    // time it succeeds and the small trigger works without being inserted anew.
    registry_remove_trigger(registry, user_owner(), "huge");
    EXPECT_EQ(line_actions(registry, actions, "orc"), (Actions{"send kill"}));
    EXPECT_FALSE(registry.triggers_dirty);
}

TEST(RunAutomations, TemplatesOfAnIsolateThatMayNotSendSendNothingAndSaySoOnce) {
    AutomationRegistry registry = make_registry();
    ActionQueue actions;
    const SharedText refusal("tarvex: this package did not request the 'send' capability");
    TriggerPayload trigger = trigger_payload("grab", texts({"^gold"}), "get gold", package_owner());
    // This field is what withholds the send, not the package owner: the last part of the test uses
    // the same owner without it and the command goes out.
    trigger.send_refusal = refusal;
    insert_trigger(registry, trigger);
    AliasPayload alias = alias_payload("k", texts({"^k$"}), package_owner());
    alias.send_refusal = refusal;
    ASSERT_THAT(registry_add_text_alias(registry, alias, SharedText("kill all")), IsOk());
    const std::string told_trigger = "echo [package] ann/util: trigger \"grab\" sent "
                                     "nothing \u2014 " +
                                     refusal.str();
    const std::string told_alias = "echo [package] ann/util: alias \"k\" sent nothing "
                                   "\u2014 " +
                                   refusal.str();
    EXPECT_EQ(line_actions(registry, actions, "gold coins"), (Actions{told_trigger}));
    // The notice is given once for each automation, so the second firing is silent, yet it still
    // raises the fire count to 2.
    EXPECT_EQ(line_actions(registry, actions, "gold coins"), Actions{});
    EXPECT_EQ(registry.triggers[0].fire_count, 2u);
    // The command typed still goes out as typed; the alias only withholds its own template.
    EXPECT_EQ(command_actions(registry, actions, "k"), (Actions{told_alias, "send k"}));
    EXPECT_EQ(command_actions(registry, actions, "k"), (Actions{"send k"}));

    // The same automations of an isolate that may send do send.
    AutomationRegistry allowed = make_registry();
    // A separate registry is used, so nothing remembered about the refused trigger carries over;
    // the queue can be shared because each read empties it.
    insert_trigger(allowed, trigger_payload("grab", texts({"^gold"}), "get gold", package_owner()));
    EXPECT_EQ(line_actions(allowed, actions, "gold coins"), (Actions{"send get gold"}));
}

} // namespace
} // namespace tarvex_core::session::runtime::automation
