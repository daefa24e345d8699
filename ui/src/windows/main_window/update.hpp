#pragma once

#include "sessions/session_records.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"
#include "windows/window_update.hpp"

namespace tarvex_ui::windows::main_window {

using Update = WindowUpdate<Message, Request>;

/// Reads the open sessions; what changes one is asked of the application
/// (`request::UpdateSession`, `request::CloseSession`, `request::DismissNotice`).
[[nodiscard]] Update main_window_update(State& state, Message message,
                                        const sessions::SessionRecords& sessions);

} // namespace tarvex_ui::windows::main_window
