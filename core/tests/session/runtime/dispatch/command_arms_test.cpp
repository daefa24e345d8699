/*
 * Exercises how typed input, link clicks and settings changes are dispatched. Each test feeds
 * actions to the fixture's dispatch and checks three places: the outcome as short text, the events
 * the fake engine raised, and the sends queued in the shared session state. CommandInput is the
 * outer step, which splits text or handles a prefix, and ProcessCommand is the inner one, which
 * runs aliases and raises sys:send. Dispatching one action does not run its follow-ups, so a test
 * that needs them dispatches them itself.
 */
#include "session/runtime/dispatch/command_arms.hpp"

#include "session/runtime/dispatch/arms_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::describe;

using ArmsTest = testing_support::ArmsTest;

TEST_F(ArmsTest, EveryCommandThatPassesTheAliasesRaisesSysSendButEscapedInputDoesNot) {
    engine_->listened.insert("sys:send");
    // A script alias that consumes its command: "sys:send" is raised all the same.
    ASSERT_TRUE(automation::registry_add_function_alias(
        registry(),
        {.name = SharedText("eat"),
         .patterns =
             std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"^eat$"})},
        1, std::nullopt));
    // Sets the flag beforehand so that the check after the first command proves dispatch cleared
    // it, rather than finding it unset from the start.
    engine_->set_capture({}, true);

    EXPECT_EQ(describe(dispatch(action::ProcessCommand{SharedText("say \"hi\"")})), "follow-ups 1");
    EXPECT_FALSE(engine_->capture({})); // each command starts uncaptured
    EXPECT_EQ(describe(dispatch(action::ProcessCommand{SharedText("eat")})), "follow-ups 1");
    EXPECT_EQ(describe(dispatch(action::CommandInput{SharedText("=eat")})), "continue");
    // Two events for three inputs: "=eat" adds none. The payload is JSON, so the quotes in the
    // first command arrive escaped.
    EXPECT_THAT(engine_->raised, ElementsAre(R"(sys:send {"command":"say \"hi\""})",
                                             R"(sys:send {"command":"eat"})"));
}

TEST_F(ArmsTest, ALinkClickGoesAsTypedOnlyWhileTheIsolateThatMadeTheLinkMaySend) {
    const IsolateId mute{
        IsolateId::Package{SharedText("ann"), SharedText("util"), SharedText("1")}};
    const IsolateId kit{IsolateId::Package{SharedText("ann"), SharedText("kit"), SharedText("1")}};
    // Refusals are keyed by the isolate's display text. The kit package gets no entry, which is
    // what lets its link send.
    engine_->send_refusals[tarvex_records::automations::isolate_id_display(mute)] =
        "tarvex: no send";
    struct Case {
        const char* label;
        std::optional<IsolateId> link_isolate;
        const char* outcome;
    };
    // An absent isolate means typed input, while a default IsolateId stands for the user's own
    // scripts; both must pass, so the two cases are kept apart.
    const Case cases[] = {
        {"typed", std::nullopt, "follow-ups 1"},
        {"the user's link", IsolateId{}, "follow-ups 1"},
        {"a link of a package that may send", kit, "follow-ups 1"},
        {"a link of a package that may not", mute, "continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(describe(dispatch(action::CommandInput{.text = SharedText("kill rat"),
                                                         .link_isolate = c.link_isolate})),
                  c.outcome);
    }
    // The output is shared by all four cases and read once after the loop, so a single notice also
    // proves that the three accepted inputs wrote none.
    EXPECT_THAT(testing_support::shown(state_.output.pending()),
                ElementsAre("[package] ann/util: a link sent nothing \u2014 tarvex: no send"));
}

TEST_F(ArmsTest, ALineTypedInPasswordModeRaisesNoSysSend) {
    // The listener is registered so that an empty event list shows the event was withheld, not
    // that nobody was listening.
    engine_->listened.insert("sys:send");
    state_.password_mode = true;
    EXPECT_EQ(describe(dispatch(action::ProcessCommand{SharedText("hunter2")})), "continue");
    EXPECT_THAT(engine_->raised, IsEmpty());
    EXPECT_THAT(state_.script_actions, SizeIs(1)) << "the line is still sent";
}

TEST_F(ArmsTest, RawInputSkipsAliasesAndScripts) {
    engine_->listened.insert("sys:send");
    // The C++ literal is \eat;drink: the leading backslash marks raw input, so the semicolon does
    // not split it and nothing enters the script queue.
    EXPECT_EQ(describe(dispatch(action::CommandInput{SharedText("\\eat;drink")})), "continue");
    EXPECT_THAT(engine_->raised, IsEmpty());
    EXPECT_THAT(state_.script_actions, IsEmpty());
}

// The alias is registered before the separator changes, yet its body is split by the new one.
// Template bodies therefore have to be split when they run, not when they are added.
TEST_F(ArmsTest, NewSettingsApplyToTheNextInputAndToTemplateBodies) {
    ASSERT_TRUE(automation::registry_add_text_alias(
        registry(),
        {.name = SharedText("go"),
         .patterns =
             std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"^go$"})},
        SharedText("north|south;east")));
    (void)dispatch(action::SettingsChanged{
        .command_separator = SharedText("|"),
        .raw_line_prefix = SharedText("#"),
        .script_settings = std::make_shared<const tarvex_records::settings::ScriptSettings>(),
        .logging_enabled = false});

    // With "|" as separator, "go|look;x" gives "go" and "look;x"; the old ";" is now ordinary
    // text.
    const DispatchOutcome split = dispatch(action::CommandInput{SharedText("go|look;x")});
    // The pointer looks into split, which has to stay alive until the first command has been
    // dispatched below.
    const auto* commands = std::get_if<DispatchOutcome::FollowUps>(&split.value);
    ASSERT_NE(commands, nullptr);
    std::vector<std::string> texts;
    for (const RuntimeAction& command : commands->actions)
        texts.push_back(std::get<action::ProcessCommand>(command).text.str());
    EXPECT_THAT(texts, ElementsAre("go", "look;x"));

    (void)dispatch(commands->actions.front());
    std::vector<std::string> sends;
    for (const RuntimeAction& queued : state_.script_actions) {
        const auto& send = std::get<action::SendUnlessCaptured>(queued);
        sends.push_back((send.captured->load() ? "captured " : "") + send.text.str());
    }
    // The alias sends "north" and "south;east" ahead of the typed "go". That command is still
    // queued, but its shared flag is set by then, so it is dropped when its turn comes.
    EXPECT_THAT(sends, ElementsAre("north", "south;east", "captured go"));
    state_.script_actions.clear();

    // Under the old prefix this would split at "|" into two follow-ups; "continue" with an empty
    // queue shows "#" is now the raw prefix.
    EXPECT_EQ(describe(dispatch(action::CommandInput{SharedText("#go|x")})), "continue");
    EXPECT_THAT(state_.script_actions, IsEmpty());
}

} // namespace
} // namespace tarvex_core::session::runtime
