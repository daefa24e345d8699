#pragma once

#include "account/client/account_handle.hpp"
#include "task/task.hpp"
#include "windows/map_editor/message.hpp"

#include <string>

// The copy dialog's cloud calls.
namespace tarvex_ui::windows::map_editor::dialogs {

/// A copy of `area` named `name` among the user's own maps, answering `CopyFinished` (which
/// says whether it was a `duplicate`).
[[nodiscard]] tarvex_toolkit::task::Task<Message>
copy_area(const tarvex_cloud::account::client::CloudAccountHandle& cloud, AreaId area,
          std::string name, bool duplicate);
/// A copy of every map of `atlas` the user may copy, answering `AtlasCopyFinished`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
copy_atlas(const tarvex_cloud::account::client::CloudAccountHandle& cloud, AtlasId atlas);

} // namespace tarvex_ui::windows::map_editor::dialogs
