#pragma once

#include "app/session_records.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"
#include "windows/window_update.hpp"

namespace tarvex_ui::windows::main_window {

using Update = WindowUpdate<Message, Request>;

[[nodiscard]] Update main_window_update(State& state, Message message,
                                        app::SessionRecords& sessions);

} // namespace tarvex_ui::windows::main_window
