#include "windows/automations/window.hpp"

#include "event/event.hpp"
#include "windows/automations/session_streams.hpp"

namespace tarvex_ui::windows::automations {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kAutomationsWindowMinSize{900, 560};

bool is_character_p(const tarvex_toolkit::keyboard::Key& key) {
    return key.kind == tarvex_toolkit::keyboard::Key::Kind::Character &&
           (key.value == "p" || key.value == "P");
}

// The palette's keys of this window: Ctrl+P even while a field has the focus, the named keys
// only when no widget took them; and the close button.
std::optional<Message> window_key(const event::Event& happened, event::Status status) {
    if (std::holds_alternative<event::CloseRequested>(happened)) return CloseRequested{};
    const auto* press = std::get_if<event::KeyPressed>(&happened);
    if (!press) return std::nullopt;
    if (press->modifiers.control && is_character_p(press->key)) return OpenPalette{};
    if (status == event::Status::Captured) return std::nullopt;
    if (press->key.is_named("Enter")) return PaletteSubmit{};
    if (press->key.is_named("Escape")) return ClosePalette{};
    if (press->key.is_named("ArrowDown")) return PaletteMove{1};
    if (press->key.is_named("ArrowUp")) return PaletteMove{-1};
    return std::nullopt;
}

} // namespace

tarvex_toolkit::window::Settings automations_window_settings() {
    // Closing asks the window first, so unsaved edits are held like any navigation.
    return {.min_size = kAutomationsWindowMinSize, .close_on_request = false};
}

std::string automations_window_title(const State& state) {
    return "tarvex automations - " + state.server_name;
}

subscription::Subscription<Message> automations_window_subscription(const State& state) {
    const WindowId own = state.id;
    std::vector<subscription::Subscription<Message>> all;
    all.push_back(subscription::listen([own](const event::Event& happened, event::Status status,
                                             WindowId window) -> std::optional<Message> {
        if (window != own) return std::nullopt;
        return window_key(happened, status);
    }));
    all.push_back(runtime_automation_stream(state.session));
    if (std::holds_alternative<SessionStorePage>(state.page)) {
        all.push_back(store_snapshot_stream(state.session));
    }
    return subscription::batch(std::move(all));
}

} // namespace tarvex_ui::windows::automations
