#pragma once

#include "windows/automations/files/file_change.hpp"

#include <deque>

namespace tarvex_ui::windows::automations::loading {

/// The window's changes to the server's files: one is made at a time, the rest wait here, so
/// they land in the order they were asked.
struct LoadingState {
    std::deque<files::FileChange> queued_changes;
    bool change_in_flight = false;
};

} // namespace tarvex_ui::windows::automations::loading
