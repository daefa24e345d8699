#pragma once

#include "account/client/account_handle.hpp"
#include "components/share_picker/message.hpp"
#include "task/task.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/message.hpp"

#include <functional>
#include <vector>

// The cloud calls the dialogs that hand maps to friends make alike.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The signed-in user's friends, for a dialog's share picker: its `FriendsLoaded` answered by
/// `wrap`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_friends(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
             std::function<Message(components::share_picker::PickerMessage)> wrap);
/// Makes the grants one after another (a refusal does not stop the ones after it) and
/// answers their outcomes, in order, by `wrap`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
create_grants(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
              std::vector<LabelledGrant> grants,
              std::function<Message(std::vector<ShareResult>)> wrap);

} // namespace tarvex_ui::windows::map_editor::dialogs
