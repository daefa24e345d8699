#include "windows/automations/update.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

TEST(AutomationsWindowUpdate, LoadingMarksTheWindowAndTheReloadButtonAsksForTheServersSessions) {
    State state{.id = {}, .server_name = "ice"};
    EXPECT_TRUE(std::holds_alternative<Loaded>(automations_window_load(state)));
    const Update loaded = automations_window_update(state, Loaded{});
    EXPECT_TRUE(state.loaded);
    EXPECT_FALSE(loaded.request.has_value());

    for (Message& startup : startup_messages()) {
        SCOPED_TRACE(startup.index());
        const Update step = automations_window_update(state, std::move(startup));
        EXPECT_TRUE(step.task.is_none());
        EXPECT_FALSE(step.request.has_value());
    }

    const Update pressed = automations_window_update(state, ReloadSessionsPressed{});
    ASSERT_TRUE(pressed.request.has_value());
    EXPECT_EQ(std::get<request::ReloadSessions>(*pressed.request).server_name, "ice");
}

} // namespace
} // namespace tarvex_ui::windows::automations
