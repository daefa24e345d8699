#include "windows/map_editor/window.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

constexpr tarvex_toolkit::element::Size kMapEditorMinSize{600, 400};

} // namespace

tarvex_toolkit::window::Settings map_editor_settings() { return {.min_size = kMapEditorMinSize}; }

std::string map_editor_title(const State& state) {
    return "tarvex map editor - " + state.server_name;
}

tarvex_toolkit::subscription::Subscription<Message> map_editor_subscription(const State&) {
    return {};
}

} // namespace tarvex_ui::windows::map_editor
