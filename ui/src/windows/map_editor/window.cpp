#include "windows/map_editor/window.hpp"

#include "view/editor_state.hpp"

#include <array>
#include <chrono>
#include <string_view>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kMapEditorMinSize{600, 400};
constexpr std::chrono::milliseconds kTickPeriod{500};

struct NamedKey {
    std::string_view name;
    CanvasAction action;
};

const std::array kNamedKeys{
    NamedKey{"ArrowLeft", canvas_action::Nudge{-1, 0}},
    NamedKey{"ArrowRight", canvas_action::Nudge{1, 0}},
    NamedKey{"ArrowUp", canvas_action::Nudge{0, -1}},
    NamedKey{"ArrowDown", canvas_action::Nudge{0, 1}},
    NamedKey{"Backspace", canvas_action::DeleteSelection{}},
    NamedKey{"Delete", canvas_action::DeleteSelection{}},
    NamedKey{"Escape", canvas_action::Escape{}},
};

std::optional<CanvasAction> named_key_action(const event::KeyPressed& pressed) {
    const bool control = pressed.modifiers.control;
    if (pressed.key.is_named("PageUp")) {
        return control ? CanvasAction(canvas_action::MoveSelectionUp{})
                       : CanvasAction(canvas_action::LevelUp{});
    }
    if (pressed.key.is_named("PageDown")) {
        return control ? CanvasAction(canvas_action::MoveSelectionDown{})
                       : CanvasAction(canvas_action::LevelDown{});
    }
    for (const NamedKey& named : kNamedKeys) {
        if (pressed.key.is_named(named.name)) return named.action;
    }
    return std::nullopt;
}

std::optional<CanvasAction> control_key_action(const event::KeyPressed& pressed) {
    const std::string& text = pressed.key.value;
    if (!pressed.modifiers.control || text.size() != 1) return std::nullopt;
    switch (text[0] | 0x20) {
    case 'z':
        if (pressed.modifiers.shift) return canvas_action::Redo{};
        return canvas_action::Undo{};
    case 'y':
        return canvas_action::Redo{};
    case 'c':
        return canvas_action::Copy{};
    case 'x':
        return canvas_action::Cut{};
    case 'v':
        return canvas_action::Paste{};
    default:
        return std::nullopt;
    }
}

} // namespace

tarvex_toolkit::window::Settings map_editor_settings() { return {.min_size = kMapEditorMinSize}; }

std::string map_editor_title(const State& state) {
    constexpr std::string_view kTitle = "tarvex map editor";
    if (!state.view) return std::string(kTitle);
    const auto snapshot = tarvex_mapview::view::view_snapshot(state.view->mapper);
    const auto* area = tarvex_mapview::view::loaded_area(snapshot, state.view->area);
    if (area == nullptr) return std::string(kTitle);
    return std::string(kTitle) + " - " + area->name;
}

std::optional<CanvasAction> keyboard_shortcut_action(const event::Event& happened,
                                                     event::Status status) {
    const auto* pressed = std::get_if<event::KeyPressed>(&happened);
    if (pressed == nullptr || status == event::Status::Captured) return std::nullopt;
    switch (pressed->key.kind) {
    case tarvex_toolkit::keyboard::Key::Kind::Named:
        return named_key_action(*pressed);
    case tarvex_toolkit::keyboard::Key::Kind::Character:
        return control_key_action(*pressed);
    case tarvex_toolkit::keyboard::Key::Kind::Unidentified:
        return std::nullopt;
    }
    return std::nullopt;
}

subscription::Subscription<Message> map_editor_subscription(const State&) {
    auto keys = subscription::listen([](const event::Event& happened, event::Status status,
                                        WindowId window) -> std::optional<Message> {
        auto action = keyboard_shortcut_action(happened, status);
        if (!action) return std::nullopt;
        return Message(Shortcut{window, std::move(*action)});
    });
    keys.append(subscription::every(kTickPeriod).map([](subscription::Tick beat) {
        return Message(Tick{beat.at});
    }));
    return keys;
}

} // namespace tarvex_ui::windows::map_editor
