#pragma once

#include "components/share_picker/state.hpp"
#include "map/atlas.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

// What the share dialog of a whole folder keeps.
namespace tarvex_ui::windows::map_editor::dialogs {

/// A folder shared as a whole: its recipients, permissions and servers, and who already has
/// access to it.
struct FolderShareDialog {
    components::share_picker::Recipients recipients;
    LoadState<tarvex_cloud::shares::records::ShareGrant> grants;
    std::string folder_name;
    std::vector<ShareResult> share_results;
    std::vector<ServerDisclosure> servers;
    std::optional<std::string> grants_notice;
    tarvex_cloud::map::AtlasId folder_id;
    ShareFlags flags;
    /// The folder is the user's: only its owner gives its secrets or makes admins.
    bool is_owner = false;
    bool sharing = false;
    bool all_shared = false;
    std::optional<UserId> revoke_confirm;
    bool revoking = false;
    GrantRequests grant_requests;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
