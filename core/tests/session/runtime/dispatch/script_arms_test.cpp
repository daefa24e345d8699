#include "session/runtime/dispatch/script_arms.hpp"

#include "session/registry/session_registry.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/automation/limits.hpp"
#include "session/runtime/dispatch/arms_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::describe;

using ArmsTest = testing_support::ArmsTest;

std::shared_ptr<const std::vector<CallbackArgument>> captures(std::vector<std::string> groups) {
    std::vector<CallbackArgument> list;
    for (std::string& group : groups)
        list.emplace_back(std::move(group), std::nullopt);
    return std::make_shared<const std::vector<CallbackArgument>>(std::move(list));
}

ScriptCallEnd returned(std::string text) { return {ScriptCallEnd::ReturnedText{std::move(text)}}; }

// The commands queued for sending, as "send <text>" ("send! <text>" once captured).
std::vector<std::string> queued_sends(ActionQueue& queue) {
    std::vector<std::string> sends;
    for (const RuntimeAction& queued : queue) {
        const auto& send = std::get<action::SendUnlessCaptured>(queued);
        sends.push_back((send.captured->load() ? "send! " : "send ") + send.text.str());
    }
    queue.clear();
    return sends;
}

const IsolateId kGonePackage{
    IsolateId::Package{SharedText("ann"), SharedText("util"), SharedText("1.0.0")}};

TEST_F(ArmsTest, ScriptCallbacksEndInTheirOutcomeOrTheirCallersErrorEcho) {
    engine_->bodies[1] = [](const ScriptCall&) { return ScriptCallEnd{}; };
    engine_->bodies[2] = [](const ScriptCall&) {
        return ScriptCallEnd{ScriptCallEnd::Threw{"boom"}};
    };
    engine_->bodies[3] = [](const ScriptCall& call) {
        return returned("kill " + (*call.matches)[1].first);
    };
    engine_->functions[1] = [](const ScriptCall& call) {
        return returned(call.depth == 0 ? "look" : "deeper");
    };
    engine_->functions[2] = [](const ScriptCall&) {
        return ScriptCallEnd{ScriptCallEnd::Threw{"Error: boom"}};
    };
    engine_->functions[3] = [](const ScriptCall&) { return returned("again"); };
    const auto body = [](std::uint64_t index, std::uint32_t depth = 0,
                         const IsolateId& isolate = {}) -> RuntimeAction {
        return action::RunMatchCallback{.matches = captures({"orc attacks", "orc"}),
                                        .isolate = isolate,
                                        .callback_id = index,
                                        .captured = nullptr,
                                        .depth = depth};
    };
    const auto function = [](std::uint64_t index, std::uint32_t depth = 0) -> RuntimeAction {
        return action::RunScriptCallback{.payload = captures({}),
                                         .isolate = {},
                                         .callback_id = index,
                                         .captured = nullptr,
                                         .depth = depth};
    };
    struct Case {
        std::string_view label;
        RuntimeAction action;
        std::string outcome;
        std::vector<std::string> sends;
    };
    const Case cases[] = {
        {"body that returns nothing", body(1), "continue", {}},
        {"body that throws", body(2), "echo boom", {}},
        {"body's completion value is a command", body(3), "continue", {"send kill orc"}},
        {"missing body", body(9), "echo JavaScript Error: Script 9 not found", {}},
        {"isolate gone",
         body(1, 0, kGonePackage),
         "echo JavaScript Error: Isolate Package { owner: \"ann\", name: \"util\", version: "
         "\"1.0.0\" } not found",
         {}},
        {"function returns a command", function(1), "continue", {"send look"}},
        {"function throws", function(2), "echo Error: boom", {}},
        {"missing function",
         function(9),
         "echo Error in Javascript Function: Function 9 not found",
         {}},
        {"returned command past the depth limit",
         function(3, automation::kMaxAutomationDepth),
         "echo Error in Javascript Function: Script processor bailing, depth limit reached. Do you "
         "have an alias that triggers itself?",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(describe(dispatch(c.action)), c.outcome);
        EXPECT_EQ(queued_sends(state_.script_actions), c.sends);
    }
}

TEST_F(ArmsTest, AnAliasScriptConsumesItsCommandUnlessItLetsItThrough) {
    engine_->functions[1] = [](const ScriptCall&) { return ScriptCallEnd{}; };
    engine_->functions[2] = [this](const ScriptCall& call) {
        engine_->set_capture(call.isolate, false);
        return ScriptCallEnd{};
    };
    for (const std::uint64_t function : {1, 2}) {
        auto cell = std::make_shared<std::atomic<bool>>(false);
        (void)dispatch(action::RunScriptCallback{.payload = captures({"x"}),
                                                 .isolate = {},
                                                 .callback_id = function,
                                                 .captured = cell,
                                                 .depth = 0});
        SCOPED_TRACE(function);
        EXPECT_EQ(cell->load(), function == 1);
    }
}

TEST_F(ArmsTest, AReturnedCommandWithLineFeedsRunsAsOneCommandPerLine) {
    // The separator is left alone: the text may carry what the game sent.
    engine_->bodies[1] = [](const ScriptCall&) { return returned("look\nsay a;b\n"); };
    EXPECT_EQ(describe(dispatch(action::RunMatchCallback{
                  .matches = captures({}), .isolate = {}, .callback_id = 1, .captured = nullptr})),
              "continue");
    EXPECT_THAT(queued_sends(state_.script_actions),
                ElementsAre("send look", "send say a;b", "send "));
}

TEST_F(ArmsTest, ACommandReturnedByAPackageThatMayNotSendIsNotRun) {
    const IsolateId mute{
        IsolateId::Package{SharedText("ann"), SharedText("util"), SharedText("1")}};
    engine_->isolates.push_back(mute);
    engine_->send_refusals[tarvex_records::automations::isolate_id_display(mute)] =
        "tarvex: no send";
    engine_->functions[1] = [](const ScriptCall&) { return returned("kill orc"); };
    for (const IsolateId& isolate : {mute, IsolateId{}}) {
        EXPECT_EQ(describe(dispatch(action::RunScriptCallback{.payload = captures({}),
                                                              .isolate = isolate,
                                                              .callback_id = 1,
                                                              .captured = nullptr,
                                                              .depth = 0})),
                  "continue");
    }
    EXPECT_THAT(queued_sends(state_.script_actions), ElementsAre("send kill orc"));
    EXPECT_THAT(testing_support::shown(state_.output.pending()),
                ElementsAre("[package] ann/util: a callback's command sent nothing \u2014 "
                            "tarvex: no send"));
}

TEST_F(ArmsTest, WidgetCallbacksReachTheirIsolateWithTheirArguments) {
    const auto args =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"pressed", "ok"});
    EXPECT_EQ(describe(dispatch(action::CallScriptFunction{
                  .args = args, .function = {4}, .isolate = {}, .token_number = 2})),
              "continue");
    EXPECT_THAT(engine_->callbacks, ElementsAre("widget 4 of 2: pressed,ok"));
    EXPECT_EQ(describe(dispatch(action::CallScriptFunction{
                  .args = args, .function = {4}, .isolate = kGonePackage, .token_number = 2})),
              "error Isolate Package { owner: \"ann\", name: \"util\", version: \"1.0.0\" } not "
              "found");
}

TEST_F(ArmsTest, LinkClicksRunHereOrAreForwardedToTheSessionThatMadeTheLink) {
    const action::LinkClicked here{.isolate = {},
                                   .token_number = 2,
                                   .callback_id = 4,
                                   .session_id = state_.id,
                                   .shift = true,
                                   .alt = true};
    EXPECT_EQ(describe(dispatch(here)), "continue");
    EXPECT_THAT(engine_->callbacks, ElementsAre("link 4 of 2: shift alt"));

    constexpr SessionId kOther = 41;
    action::LinkClicked elsewhere = here;
    elsewhere.session_id = kOther;
    EXPECT_EQ(describe(dispatch(elsewhere)), "continue"); // no such session: only logged

    auto [other_tx, other_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
    registry::session_registry_register(
        kOther, std::make_shared<const registry::SessionHandle>(
                    registry::SessionHandle{.server_name = SharedText("ice"),
                                            .character_name = SharedText("Bo"),
                                            .character_subtext = SharedText(),
                                            .runtime_tx = other_tx,
                                            .output_tx = state_.output_tx,
                                            .id = kOther}));
    EXPECT_EQ(describe(dispatch(elsewhere)), "continue");
    registry::session_registry_unregister(kOther);

    auto forwarded = other_rx.try_receive();
    ASSERT_TRUE(forwarded.has_value());
    const auto& click = std::get<action::LinkClicked>(*forwarded);
    EXPECT_EQ(click.session_id, kOther);
    EXPECT_EQ(click.callback_id, 4U);
    EXPECT_EQ(click.token_number, 2U);
    EXPECT_TRUE(click.shift && !click.ctrl && click.alt);
    EXPECT_THAT(engine_->callbacks, ElementsAre("link 4 of 2: shift alt"));
    EXPECT_THAT(queued_sends(state_.script_actions), IsEmpty());
}

} // namespace
} // namespace tarvex_core::session::runtime
