#include "app/app.hpp"
#include "event/event.hpp"
#include "support/app_fixture.hpp"
#include "windows/main_window/message.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_ui::app {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;
using testing::add_main_window;
using testing::app_state;
using testing::window_id;

std::size_t count_every(const subscription::Subscription<AppMessage>& set) {
    return static_cast<std::size_t>(
        std::count_if(set.recipes().begin(), set.recipes().end(), [](const auto& recipe) {
            return std::holds_alternative<subscription::Every>(recipe.source);
        }));
}

// What the listeners of `set` make of `happened` in window 7.
std::vector<AppMessage> heard(const subscription::Subscription<AppMessage>& set,
                              const event::Event& happened) {
    std::vector<AppMessage> messages;
    for (const auto& recipe : set.recipes()) {
        const auto* listen = std::get_if<subscription::Listen>(&recipe.source);
        if (!listen) continue;
        if (auto message = listen->filter(happened, event::Status::Ignored, window_id(7))) {
            messages.push_back(std::any_cast<AppMessage>(recipe.deliver(std::move(*message))));
        }
    }
    return messages;
}

TEST(AppSubscription, TimersFollowTheSignInAndTheUpdateCheckSetting) {
    struct Case {
        bool signed_in;
        bool update_check;
        std::size_t timers;
    };
    constexpr Case kCases[] = {
        {false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.signed_in << c.update_check);
        AppState state = app_state(c.signed_in);
        state.cloud.upgrade_prompt_allowed = c.update_check;
        const auto set = app_subscription(state);
        EXPECT_EQ(count_every(set), c.timers);
        // The close events and the window-event listener always run.
        EXPECT_EQ(set.recipes().size(), c.timers + 2);
    }
}

TEST(AppSubscription, MovesAndCursorMotionAreReportedOnlyDuringAPaneDrag) {
    AppState state = app_state();
    const auto idle = app_subscription(state);
    EXPECT_TRUE(heard(idle, event::WindowMoved{Point{1, 2}}).empty());
    EXPECT_TRUE(heard(idle, event::CursorMoved{{1, 2}}).empty());
    ASSERT_EQ(heard(idle, event::WindowFocused{}).size(), 1U);
    const auto closed = heard(idle, event::WindowClosed{});
    ASSERT_EQ(closed.size(), 1U);
    EXPECT_EQ(std::get<message::WindowClosed>(closed[0]).id, window_id(7));

    state.pane_drag.phase = PaneDragPhase::AwaitingCursor;
    const auto dragging = app_subscription(state);
    const auto moved = heard(dragging, event::CursorMoved{{3, 4}});
    ASSERT_EQ(moved.size(), 1U);
    const auto& reported = std::get<message::WindowEvent>(moved[0]);
    EXPECT_EQ(reported.id, window_id(7));
    EXPECT_EQ(std::get<window_event::CursorMoved>(reported.kind).position, (Point{3, 4}));
    // A change of the drag state restarts the listener under a new identity.
    EXPECT_NE(idle.identities(), dragging.identities());
}

TEST(AppSubscription, EachMainWindowGetsItsOwnResizeSource) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_main_window(state, 2);
    const auto set = app_subscription(state);
    auto identities = set.identities();
    std::sort(identities.begin(), identities.end());
    EXPECT_EQ(std::unique(identities.begin(), identities.end()), identities.end());
    std::vector<std::uint64_t> resized;
    for (const AppMessage& message : heard(set, event::WindowResized{{10, 10}})) {
        const auto* routed = std::get_if<message::Window>(&message);
        if (routed && testing::kind_message<windows::main_window::Envelope>(routed->message)) {
            resized.push_back(routed->id.value);
        }
    }
    std::sort(resized.begin(), resized.end());
    EXPECT_EQ(resized, (std::vector<std::uint64_t>{1, 2}));
}

} // namespace
} // namespace tarvex_ui::app
