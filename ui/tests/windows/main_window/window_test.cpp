/*
 * Offers events by hand to the listeners the window subscribes with and checks which of them
 * become window messages. heard walks the recipes made for a state, runs the filter of each one
 * that listens, and reduces what comes out to short strings naming the message and its window. The
 * table test then varies key, status and open dialog against that list.
 */
#include "windows/main_window/window.hpp"

#include "event/event.hpp"
#include "support/app_fixture.hpp"
#include "variant/overloaded.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::main_window {
namespace {

// What the window's key and resize listeners make of `happened`, pressed in window `from`.
std::vector<std::string> heard(const State& state, const tarvex_toolkit::event::Event& happened,
                               tarvex_toolkit::event::Status status, std::uint64_t from) {
    std::vector<std::string> heard;
    for (const auto& recipe : main_window::Window::subscription(state).recipes()) {
        const auto* listen = std::get_if<tarvex_toolkit::subscription::Listen>(&recipe.source);
        if (!listen) continue;
        auto message = listen->filter(happened, status, testing::window_id(from));
        if (!message) continue;
        // The filter wanted the event. deliver carries its message on to a boxed Envelope, and the
        // window's own message is inside that.
        const Message window =
            std::any_cast<Box<Envelope>>(recipe.deliver(std::move(*message)))->message;
        // A type without a branch of its own becomes "other", so an unexpected message fails the
        // comparison instead of going unnoticed.
        heard.push_back(std::visit(
            tarvex_platform::variant::Overloaded{
                [](const CancelDialog& m) { return "cancel " + std::to_string(m.window.value); },
                [](const FocusNext& m) { return "next " + std::to_string(m.window.value); },
                [](const FocusPrevious& m) { return "previous " + std::to_string(m.window.value); },
                [](const WindowResized& m) { return "resized " + std::to_string(m.window.value); },
                [](const auto&) { return std::string("other"); },
            },
            window));
    }
    return heard;
}

TEST(MainWindowSubscription, DialogKeysAreHeardOnlyWhileADialogIsOpenAndNoWidgetUsedThem) {
    namespace event = tarvex_toolkit::event;
    using tarvex_toolkit::keyboard::Key;
    const auto press = [](std::string name, bool shift) {
        event::KeyPressed pressed;
        pressed.key = Key::named(std::move(name));
        pressed.modifiers.shift = shift;
        return event::Event(pressed);
    };
    struct Case {
        const char* name;
        event::Event happened;
        event::Status status;
        bool dialog_open;
        std::vector<std::string> want;
    };
    // Escape appears three times with one condition changed at a time: a captured status or a
    // closed dialog is each enough to silence it.
    const std::vector<Case> cases{
        {"escape", press("Escape", false), event::Status::Ignored, true, {"cancel 9"}},
        {"tab", press("Tab", false), event::Status::Ignored, true, {"next 9"}},
        {"shift+tab", press("Tab", true), event::Status::Ignored, true, {"previous 9"}},
        {"another key", press("Enter", false), event::Status::Ignored, true, {}},
        {"a widget used it", press("Escape", false), event::Status::Captured, true, {}},
        {"no dialog", press("Escape", false), event::Status::Ignored, false, {}},
        {"resizes always",
         event::WindowResized{{10, 10}},
         event::Status::Ignored,
         false,
         {"resized 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state belongs to window 7 while the event comes from window 9. The expected 9 shows
        // that a message names the window of the event, not that of the state.
        State state = make_state(testing::window_id(7), testing::cloud_handle().account.load());
        if (c.dialog_open) state.connect_dialog.emplace();
        EXPECT_EQ(heard(state, c.happened, c.status, 9), c.want);
    }
}

} // namespace
} // namespace tarvex_ui::windows::main_window
