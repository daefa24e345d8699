#pragma once

#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"
#include "windows/window_update.hpp"

#include <set>
#include <string>

// Steps the window's handlers share.

namespace tarvex_ui::windows::automations {

using Update = WindowUpdate<Message, Request>;
using Task = tarvex_toolkit::task::Task<Message>;

/// Opens `page` with `selection` marked in the sidebar.
void show_page(State& state, SidebarSelection selection, AutomationsPage page);

/// Adds `key` to `keys`, or takes it out when it is there.
void toggle_key(std::set<std::string>& keys, const std::string& key);

/// Closes the menus and confirmations of the page being left. Leaves the unsaved flag, the
/// held navigation, the page and the selection to the caller.
void reset_editor_state(State& state);

/// Shows `text` in the toast, marked as `tone`; the returned timer takes it away again.
[[nodiscard]] Task show_status(State& state, std::string text, StatusTone tone = StatusTone::Done);

/// Makes `change` in the server's files now, or after the changes before it.
[[nodiscard]] Task start_change(State& state, files::FileChange change);

/// Whether a read that reported errors brings the load errors page up.
enum class ErrorsPage { Show, Keep };

/// Takes over what a read of the files gave: tree, folder switches and load errors.
void take_loaded(State& state, folder_tree::LoadedAutomations loaded, ErrorsPage page);

/// Works out the tree's facts and counts again after its folder switches changed.
void refresh_tree(State& state);

/// An update that also asks every session of the server to reload its automations.
[[nodiscard]] Update reloading_sessions(const State& state, Task task);

/// The first text whose path runs through an item on the way to `folder`, as a move there
/// would fail; none when the path is clear (missing folders are made).
[[nodiscard]] std::optional<std::string> placement_error(const FolderTree& tree,
                                                         const std::optional<std::string>& folder);

} // namespace tarvex_ui::windows::automations
