#include "windows/main_window/window.hpp"

#include "event/event.hpp"

#include <optional>
#include <variant>

namespace tarvex_ui::windows::main_window {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kMainWindowMinSize{640, 400};

// A key no widget used while a dialog is open: Escape closes it, Tab and Shift+Tab move the
// focus. The window it was pressed in comes along, since every window's listener hears it.
std::optional<Message> dialog_key(const event::Event& happened, event::Status status,
                                  WindowId window) {
    const auto* pressed = std::get_if<event::KeyPressed>(&happened);
    if (!pressed || status == event::Status::Captured) return std::nullopt;
    if (pressed->key.is_named("Escape")) return Message(CancelDialog{window});
    if (!pressed->key.is_named("Tab")) return std::nullopt;
    if (pressed->modifiers.shift) return Message(FocusPrevious{window});
    return Message(FocusNext{window});
}

} // namespace

tarvex_toolkit::window::Settings main_window_settings() {
    return {.min_size = kMainWindowMinSize,
            .decorations = tarvex_toolkit::window::Decorations::None};
}

std::string main_window_title(const State&) { return "tarvex"; }

subscription::Subscription<Message> main_window_subscription(const State& state) {
    auto all = subscription::listen(
        [](const event::Event& happened, event::Status, WindowId window) -> std::optional<Message> {
            if (!std::holds_alternative<event::WindowResized>(happened)) return std::nullopt;
            return Message(WindowResized{window});
        });
    if (state.connect_dialog) all.append(subscription::listen(dialog_key));
    return all;
}

} // namespace tarvex_ui::windows::main_window
