/*
 * Declares the single entry point through which every message changes the editor's State and
 * yields follow-up work.
 */
#pragma once

#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"
#include "windows/window_update.hpp"

namespace tarvex_ui::windows::map_editor {

using Update = WindowUpdate<Message, Request>;

[[nodiscard]] Update map_editor_update(State& state, Message message);

} // namespace tarvex_ui::windows::map_editor
