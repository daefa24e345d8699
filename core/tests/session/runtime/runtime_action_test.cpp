/*
 * Checks three things about runtime actions: the variant index and name of sampled kinds, the
 * action that a connection report turns into, and which kinds call into scripts.
 */
#include "session/runtime/runtime_action.hpp"

#include "session/connection/connection_event.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_event.hpp"

#include <gtest/gtest.h>

namespace tarvex_core::session::runtime {
namespace {

namespace c = connection;

// The position is the alternative's index in the variant, so an alternative inserted between
// Connect and CommandInput would move CommandInput from 8 to 9 and shift every sample after it.
// Nop at 59 catches a single insertion anywhere before it.
TEST(RuntimeAction, KindsKeepTheirWirePositions) {
    struct Case {
        RuntimeAction action;
        std::size_t position;
        std::string_view name;
    };
    const Case cases[] = {
        {action::Connect{}, 0, "Connect"},
        {action::CommandInput{}, 8, "CommandInput"},
        {action::CreateHotkey{}, 19, "CreateHotkey"},
        {action::PaneCreated{}, 34, "PaneCreated"},
        {action::SettingsChanged{}, 43, "SettingsChanged"},
        {action::MsdpReceived{}, 54, "MsdpReceived"},
        {action::Nop{}, 59, "Nop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action.index(), c.position);
        EXPECT_EQ(runtime_action_name(c.action), c.name);
    }
    EXPECT_EQ(SessionEvent(event::StoreChanged{}).index(), 15u);
}

TEST(RuntimeAction, ConnectionEventsKeepTheirGeneration) {
    const ConnectionGeneration generation{7};
    auto connected = runtime_action_from_connection({generation, c::Connected{}});
    // std::get throws when the report became another kind of action, so each such line checks the
    // kind as well as the field.
    EXPECT_EQ(std::get<action::Connected>(connected).generation, generation);

    auto disconnected = runtime_action_from_connection({generation, c::Disconnected{}});
    EXPECT_EQ(std::get<action::Disconnected>(disconnected).generation, generation);

    // Two reports share one action here: the start and the end of password mode are told apart by
    // `on`.
    auto password = runtime_action_from_connection({generation, c::PasswordModeStarted{}});
    EXPECT_TRUE(std::get<action::PasswordMode>(password).on);
    auto password_off = runtime_action_from_connection({generation, c::PasswordModeEnded{}});
    EXPECT_FALSE(std::get<action::PasswordMode>(password_off).on);

    auto echo = runtime_action_from_connection({generation, c::Echo{"Connected."}});
    EXPECT_EQ(std::get<action::Echo>(echo).text, "Connected.");
    auto gmcp = runtime_action_from_connection(
        {generation, c::GmcpReceived{SharedText("Char.Vitals"), SharedText("{}")}});
    EXPECT_EQ(std::get<action::GmcpReceived>(gmcp).package, "Char.Vitals");
}

TEST(RuntimeAction, OnlyScriptCallbacksAreDroppedOnReload) {
    // Default-built actions are enough, since the question is about an action's kind; none of them
    // needs a callback or a command filled in.
    EXPECT_TRUE(calls_into_scripts(action::RunMatchCallback{}));
    EXPECT_TRUE(calls_into_scripts(action::CallScriptFunction{}));
    EXPECT_TRUE(calls_into_scripts(action::RunScriptCallback{}));
    EXPECT_FALSE(calls_into_scripts(action::CommandInput{}));
    EXPECT_FALSE(calls_into_scripts(action::CreateAlias{}));
}

} // namespace
} // namespace tarvex_core::session::runtime
