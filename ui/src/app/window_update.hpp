#pragma once

#include "task/task.hpp"

#include <optional>

namespace tarvex_ui::app {

/// What a window's update returns: its own task, and what it asks of the application.
template <typename Message, typename Request> struct WindowUpdate {
    tarvex_toolkit::task::Task<Message> task{};
    std::optional<Request> request{};
};

} // namespace tarvex_ui::app
