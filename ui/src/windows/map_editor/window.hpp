#pragma once

#include "event/event.hpp"
#include "subscription/subscription.hpp"
#include "window/settings.hpp"
// The application gives every editor the cloud's secret-marks client.
#include "windows/map_editor/tasks.hpp"
#include "windows/map_editor/update.hpp"
#include "windows/map_editor/view.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::map_editor {

[[nodiscard]] tarvex_toolkit::window::Settings map_editor_settings();

/// "tarvex map editor - " and the shown area's name; without one, "tarvex map editor".
[[nodiscard]] std::string map_editor_title(const State& state);

/// The canvas's keys (as `Shortcut`, with the window they went to) and a tick every 500 ms.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
map_editor_subscription(const State& state);

/// The canvas action a key press no widget took stands for: arrows nudge, Page Up and Down
/// change the level (with Ctrl they move the selection there), Backspace and Delete delete,
/// Escape; with Ctrl, Z undoes (Shift+Z and Y redo), C copies, X cuts and V pastes.
[[nodiscard]] std::optional<CanvasAction>
keyboard_shortcut_action(const tarvex_toolkit::event::Event& happened,
                         tarvex_toolkit::event::Status status);

} // namespace tarvex_ui::windows::map_editor
