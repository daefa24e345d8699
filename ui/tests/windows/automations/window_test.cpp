/*
 * Follows a key press from the window's subscription to the scroll it ends in. The first test
 * hands raw key events to the listeners taken from the subscription, with no event loop running,
 * and collects the page moves they make. The second starts where the first stops: it gives a page
 * move straight to the update and inspects the returned task without running it.
 */
#include "windows/automations/window.hpp"

#include "event/event.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/update.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations {
namespace {

namespace event = tarvex_toolkit::event;
using tarvex_toolkit::element::ScrollStep;
using tarvex_toolkit::keyboard::Key;
using tarvex_toolkit::window::WindowId;

// Has to differ from the 8 that stands for another window in the key cases.
constexpr WindowId kOwn{7};

// The page moves the window's key listener makes of `happened` in window `from`.
std::vector<ScrollStep> scrolls_heard(const State& state, const event::Event& happened,
                                      event::Status status, WindowId from) {
    std::vector<ScrollStep> heard;
    for (const auto& recipe : Window::subscription(state).recipes()) {
        const auto* listen = std::get_if<tarvex_toolkit::subscription::Listen>(&recipe.source);
        // Recipes from other sources have no filter to call.
        if (!listen) continue;
        // The filter sees the status and the window as well as the event; an empty result means
        // the listener passes on this press.
        auto message = listen->filter(happened, status, from);
        if (!message) continue;
        // The delivered value is type-erased, so the cast throws if the recipe wraps its message
        // in anything but a boxed envelope. The message is copied out because the box is a
        // temporary that ends with this statement.
        const Message window =
            std::any_cast<Box<Envelope>>(recipe.deliver(std::move(*message)))->message;
        // Other messages are passed over, while two listeners answering one key would leave two
        // entries and fail the comparison.
        if (const auto* scroll = std::get_if<ScrollPage>(&window)) heard.push_back(scroll->step);
    }
    return heard;
}

event::Event press(std::string name) {
    event::KeyPressed pressed;
    pressed.key = Key::named(std::move(name));
    return pressed;
}

TEST(AutomationsWindowKeys, PagingKeysNoWidgetTookMoveTheWindowsOwnPage) {
    const State state = make_state({.id = kOwn, .server_name = "ice"});
    struct Case {
        const char* name;
        event::Event happened;
        event::Status status;
        WindowId from;
        std::vector<ScrollStep> want;
    };
    // The first four rows expect one step for one key. The rest break one condition at a time (a
    // widget captured the key, it came from window 8, or it is no paging key) and expect an empty
    // list.
    const std::vector<Case> cases{
        {"page down", press("PageDown"), event::Status::Ignored, kOwn, {ScrollStep::PageDown}},
        {"page up", press("PageUp"), event::Status::Ignored, kOwn, {ScrollStep::PageUp}},
        {"home", press("Home"), event::Status::Ignored, kOwn, {ScrollStep::ToStart}},
        {"end", press("End"), event::Status::Ignored, kOwn, {ScrollStep::ToEnd}},
        {"a field's caret took it", press("Home"), event::Status::Captured, kOwn, {}},
        {"an editor took it", press("PageDown"), event::Status::Captured, kOwn, {}},
        {"another window's key", press("PageDown"), event::Status::Ignored, WindowId{8}, {}},
        {"another key", press("Insert"), event::Status::Ignored, kOwn, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrolls_heard(state, c.happened, c.status, c.from), c.want);
    }
}

// The move goes to the page's area in this window, after the next view; the palette in front
// of the page keeps the keys.
TEST(AutomationsWindowKeys, APageMoveScrollsThePageAreaUnlessThePaletteIsOpen) {
    State state = make_state({.id = kOwn, .server_name = "ice"});
    Update update = automations_window_update(state, ScrollPage{ScrollStep::PageDown});
    // Fatal on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(update.task.actions().size(), 1U);
    const tarvex_toolkit::task::Action& action = update.task.actions().front();
    const auto* scroll = std::get_if<tarvex_toolkit::task::Scroll>(&action.operation);
    ASSERT_NE(scroll, nullptr) << action.name;
    EXPECT_EQ(scroll->id, kPageScrollId);
    EXPECT_EQ(scroll->step, ScrollStep::PageDown);
    EXPECT_EQ(action.window, std::optional<WindowId>(kOwn));
    EXPECT_FALSE(update.request);

    // The same state is used again with just this flag changed, and the update then returns no
    // action.
    state.palette.open = true;
    EXPECT_TRUE(
        automations_window_update(state, ScrollPage{ScrollStep::ToEnd}).task.actions().empty());
}

} // namespace
} // namespace tarvex_ui::windows::automations
