#pragma once

#include "cloud_api/cloud_error.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/sharing/message.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The messages of the dialog that shares a whole folder.
namespace folder_share {
using namespace share_dialog;
struct GrantsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::ShareGrantRow>>
        grants;
    /// The dialog's number of the request.
    std::uint64_t request = 0;
};
struct Revoked {
    tarvex_cloud::cloud_api::CloudResult<void> result;
};
} // namespace folder_share
using FolderShareMessage =
    std::variant<folder_share::Recipients, folder_share::GrantsLoaded, folder_share::SetFlag,
                 folder_share::ToggleServer, folder_share::Share, folder_share::Shared,
                 folder_share::AutoClose, folder_share::Revoke, folder_share::CancelRevoke,
                 folder_share::ConfirmRevoke, folder_share::Revoked>;

} // namespace tarvex_ui::windows::map_editor::dialogs
