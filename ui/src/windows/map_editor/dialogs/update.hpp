#pragma once

#include "windows/map_editor/dialogs/message.hpp"
#include "windows/map_editor/update.hpp"

#include <utility>

// The dialogs' arm of the editor's update: the share, transfer and copy dialogs, and the close
// of whichever dialog is open. Each dialog's own update is in its folder.
namespace tarvex_ui::windows::map_editor::dialogs {

[[nodiscard]] Update dialogs_update(State& state, DialogMessage message);

/// The open dialog when it is a `Dialog`; null otherwise.
template <typename Dialog> [[nodiscard]] Dialog* open_dialog(State& state) {
    return state.dialog ? std::get_if<Dialog>(&*state.dialog) : nullptr;
}

/// An update that only starts `work`.
[[nodiscard]] inline Update started(tarvex_toolkit::task::Task<Message> work) {
    return {.task = std::move(work), .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
