#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "map/atlas.hpp"
#include "settings/settings.hpp"
#include "shares/records/secret_entity.hpp"
#include "windows/map_editor/dialogs/sharing_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the dialogs of maps and folders report: sharing, transferring and copying, and the
// close that every dialog offers.
namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;
using tarvex_records::settings::AreaId;

/// The open dialog closes, whichever it is.
struct CloseDialog {};

/// What the share and transfer dialogs report alike; each dialog's own messages name these.
namespace share_dialog {
struct FriendsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<FriendView>> friends;
};
struct FilterChanged {
    std::string text;
};
struct ToggleRecipient {
    UserId user;
    bool ticked = false;
};
struct SetFlag {
    ShareFlag flag = ShareFlag::CanEdit;
    bool ticked = false;
};
struct ToggleServer {
    std::string host;
    bool ticked = false;
};
struct Share {};
struct Shared {
    std::vector<ShareResult> results;
};
/// Closes the dialog a moment after it did all it was asked.
struct AutoClose {};
struct Revoke {
    UserId grant;
};
struct CancelRevoke {};
struct ConfirmRevoke {};
} // namespace share_dialog

/// The messages of the dialog that offers a map's or folder's ownership to a friend.
namespace transfer {
using share_dialog::AutoClose;
using share_dialog::FilterChanged;
using share_dialog::FriendsLoaded;
struct ChooseFriend {
    UserId user;
};
struct SendOffer {};
struct OfferSent {
    tarvex_cloud::cloud_api::CloudResult<void> result;
};
} // namespace transfer
using TransferMessage =
    std::variant<transfer::FriendsLoaded, transfer::FilterChanged, transfer::ChooseFriend,
                 transfer::SendOffer, transfer::OfferSent, transfer::AutoClose>;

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
    std::variant<folder_share::FriendsLoaded, folder_share::GrantsLoaded,
                 folder_share::FilterChanged, folder_share::ToggleRecipient, folder_share::SetFlag,
                 folder_share::ToggleServer, folder_share::Share, folder_share::Shared,
                 folder_share::AutoClose, folder_share::Revoke, folder_share::CancelRevoke,
                 folder_share::ConfirmRevoke, folder_share::Revoked>;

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
    std::variant<area_share::FriendsLoaded, area_share::SecretsLoaded, area_share::GrantsLoaded,
                 area_share::SetAtlasWide, area_share::FilterChanged, area_share::ToggleRecipient,
                 area_share::SetFlag, area_share::ToggleServer, area_share::ReviewSecrets,
                 area_share::Preview, area_share::PreviewLoaded, area_share::Share,
                 area_share::Shared, area_share::AutoClose, area_share::SelectPreviewGrant,
                 area_share::EditFlags, area_share::SetEditFlag, area_share::CancelEdit,
                 area_share::SaveEdit, area_share::EditSaved, area_share::Revoke,
                 area_share::CancelRevoke, area_share::ConfirmRevoke, area_share::Revoked>;

/// The transfer dialog for a map or for a folder of the list.
struct OpenTransferArea {
    AreaId area;
};
struct OpenTransferAtlas {
    AtlasId atlas;
};
struct Transfer {
    TransferMessage message;
};
/// The share dialog of a folder of the list.
struct OpenShareAtlas {
    AtlasId atlas;
};
struct ShareAtlas {
    FolderShareMessage message;
};
/// The share dialog of the shown map.
struct OpenAreaShare {};
struct AreaShare {
    AreaShareMessage message;
};

/// The copy dialog: a shared map into the user's own maps, or a second copy of an own map.
struct OpenCopyToMyMaps {};
struct OpenDuplicate {};
struct CopyNameChanged {
    std::string text;
};
struct CopySubmit {};
/// The whole folder of the shared map instead, every map the user may copy.
struct CopyWholeAtlas {};
/// The cloud's answer to a map's copy: the new map.
struct CopyFinished {
    tarvex_cloud::cloud_api::CloudResult<AreaId> result;
    bool duplicate = false;
};
struct AtlasCopyFinished {
    tarvex_cloud::cloud_api::CloudResult<tarvex_cloud::cloud_api::AtlasCopyReport> result;
};

using DialogMessage =
    std::variant<CloseDialog, OpenTransferArea, OpenTransferAtlas, Transfer, OpenShareAtlas,
                 ShareAtlas, OpenAreaShare, AreaShare, OpenCopyToMyMaps, OpenDuplicate,
                 CopyNameChanged, CopySubmit, CopyWholeAtlas, CopyFinished, AtlasCopyFinished>;

} // namespace tarvex_ui::windows::map_editor::dialogs
