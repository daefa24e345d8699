#pragma once

#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/map_editor/update.hpp"
#include "windows/map_editor/view.hpp"

#include <string>

namespace tarvex_ui::windows::map_editor {

[[nodiscard]] tarvex_toolkit::window::Settings map_editor_settings();

[[nodiscard]] std::string map_editor_title(const State& state);

[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
map_editor_subscription(const State& state);

} // namespace tarvex_ui::windows::map_editor
