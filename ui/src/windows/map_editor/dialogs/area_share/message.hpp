#pragma once

#include "cloud_api/cloud_error.hpp"
#include "shares/records/secret_entity.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/area_share/state.hpp"
#include "windows/map_editor/dialogs/sharing/message.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The messages of the dialog that shares one map.
namespace area_share {
using namespace share_dialog;
struct SecretsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::SecretEntity>>
        secrets;
};
struct GrantsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::GrantTreeNode>>
        grants;
    /// The dialog's number of the request.
    std::uint64_t request = 0;
};
/// The scope: the whole atlas, or this map only.
struct SetAtlasWide {
    bool atlas_wide = false;
};
/// Leaves for the list of the map's secrets.
struct ReviewSecrets {};
struct Preview {};
/// The map as the audience sees it; none when it cannot see it at all.
struct PreviewLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::optional<AreaPreview>> preview;
};
/// The grant whose grantee the preview shows; the chosen one again clears the choice.
struct SelectPreviewGrant {
    UserId grant;
};
struct EditFlags {
    UserId grant;
};
struct SetEditFlag {
    ShareFlag flag = ShareFlag::CanEdit;
    bool ticked = false;
};
struct CancelEdit {};
struct SaveEdit {};
struct EditSaved {
    tarvex_cloud::cloud_api::CloudResult<void> result;
    UserId grant;
};
struct Revoked {
    tarvex_cloud::cloud_api::CloudResult<void> result;
    UserId grant;
};
} // namespace area_share
using AreaShareMessage =
    std::variant<area_share::Recipients, area_share::SecretsLoaded, area_share::GrantsLoaded,
                 area_share::SetAtlasWide, area_share::SetFlag, area_share::ToggleServer,
                 area_share::ReviewSecrets, area_share::Preview, area_share::PreviewLoaded,
                 area_share::Share, area_share::Shared, area_share::AutoClose,
                 area_share::SelectPreviewGrant, area_share::EditFlags, area_share::SetEditFlag,
                 area_share::CancelEdit, area_share::SaveEdit, area_share::EditSaved,
                 area_share::Revoke, area_share::CancelRevoke, area_share::ConfirmRevoke,
                 area_share::Revoked>;

} // namespace tarvex_ui::windows::map_editor::dialogs
