#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "map/atlas.hpp"
#include "shares/records/share_grant.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// What the dialogs that hand maps to friends keep: the friends to choose from, the grants that
// exist, and what the last submission did.
namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::cloud_api::FriendView;
using UserId = tarvex_cloud::shares::records::Uuid;

/// A list the dialog loads from the cloud: still coming, failed with its text, or there.
template <typename T> struct Loading {};
struct LoadFailed {
    std::string text;
};
template <typename T> using LoadState = std::variant<Loading<T>, LoadFailed, std::vector<T>>;

using FriendsState = LoadState<FriendView>;

/// A server host the recipients may be told, so their client places the map on that game.
struct ServerDisclosure {
    std::string name;
    bool disclosed = true;
};

/// How the submission went for one recipient.
struct ShareResult {
    std::string label;
    /// None: shared.
    std::optional<tarvex_cloud::cloud_api::CloudError> error;
};

enum class ShareFlag : std::uint8_t { CanEdit, CanReshare, CanCopy, IncludeSecrets, MakeAdmin };

/// The five permissions of a new grant; `make_admin` is sent as the grant's `can_admin`.
struct ShareFlags {
    bool can_edit = false;
    bool can_reshare = false;
    bool can_copy = false;
    bool include_secrets = false;
    bool make_admin = false;
};

/// How many parts of a map are marked secret.
struct SecretCounts {
    std::uint64_t rooms = 0;
    std::uint64_t exits = 0;
    /// Labels, shapes and properties together.
    std::uint64_t other = 0;
};

/// A map as one audience of its shares sees it, in names and counts only.
struct AreaPreview {
    /// Who the audience is, as the dialog named it.
    std::string audience;
    std::string area_name;
    /// The linked areas the audience sees, by name, in the map's order.
    std::vector<std::string> linked_areas;
    std::uint64_t rooms = 0;
    std::uint64_t exits = 0;
    std::uint64_t labels = 0;
    std::uint64_t shapes = 0;
    /// The map's own properties; those of rooms are not counted.
    std::uint64_t properties = 0;
    /// Links to areas the audience cannot see.
    std::uint64_t unresolved_links = 0;
};

struct PreviewGenerating {};
/// The preview ended with something to say plainly.
struct PreviewNotice {
    std::string text;
};
using PreviewState = std::variant<PreviewGenerating, PreviewNotice, LoadFailed, AreaPreview>;

/// The change of one existing grant's flags.
struct GrantFlagsEdit {
    /// The grant as it was when the editor opened.
    tarvex_cloud::shares::records::ShareGrant grant;
    std::optional<std::string> error;
    UserId grant_id;
    /// The new flags; `make_admin` stands for the grant's `can_admin`.
    ShareFlags flags;
    bool secrets_editable = false;
    bool admin_editable = false;
    bool saving = false;
};

/// One map shared with friends (or, by its owner, its whole atlas): the secrets it keeps back,
/// a preview through a recipient's eyes, and the grants that reach it.
/// The grant lists a dialog asked for, numbered: an answer to an earlier request than the
/// one last shown is stale (it may bring back a grant revoked since).
struct GrantRequests {
    std::uint64_t asked = 0;
    std::uint64_t applied = 0;

    /// The number of a new request.
    std::uint64_t next() { return ++asked; }
    /// Whether the answer to request `number` is to be shown; it then is the last shown.
    bool take(std::uint64_t number) {
        if (number < applied) return false;
        applied = number;
        return true;
    }
};

struct AreaShareDialog {
    /// None until the secrets have loaded; never loaded for a user who does not own the map.
    std::optional<SecretCounts> secret_counts;
    FriendsState friends;
    LoadState<tarvex_cloud::shares::records::GrantTreeNode> grants;
    std::string area_name;
    std::string filter;
    std::vector<ShareResult> share_results;
    std::vector<ServerDisclosure> servers;
    std::optional<std::string> owner_nickname;
    std::optional<std::string> grants_notice;
    std::optional<GrantFlagsEdit> edit;
    std::optional<PreviewState> preview;
    std::set<UserId> selected;
    tarvex_cloud::map::AreaId area_id;
    bool is_owner = false;
    std::optional<UserId> self_id;
    /// The map's atlas, offered as the scope; only for the owner.
    std::optional<tarvex_cloud::map::AtlasId> atlas_id;
    bool atlas_wide = false;
    ShareFlags flags;
    /// The grant whose grantee the preview shows; none: the worst case.
    std::optional<UserId> preview_grant;
    std::optional<UserId> revoke_confirm;
    bool revoking = false;
    bool sharing = false;
    bool all_shared = false;
    GrantRequests grant_requests;
};

/// A folder shared as a whole: its recipients, permissions and servers, and who already has
/// access to it.
struct FolderShareDialog {
    FriendsState friends;
    LoadState<tarvex_cloud::shares::records::ShareGrant> grants;
    std::string folder_name;
    std::string filter;
    std::vector<ShareResult> share_results;
    std::vector<ServerDisclosure> servers;
    std::optional<std::string> grants_notice;
    std::set<UserId> selected;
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

/// What an ownership offer gives away.
struct TransferTarget {
    enum class Kind : std::uint8_t { Map, Folder };
    Kind kind = Kind::Map;
    tarvex_cloud::map::Uuid id;
    std::string name;
};

/// The offer of a map's or folder's ownership to one friend.
struct TransferDialog {
    FriendsState friends;
    std::string filter;
    std::optional<std::string> error;
    TransferTarget target;
    std::optional<UserId> selected;
    /// Stays set after a success, so one dialog sends one offer.
    bool sending = false;
    bool sent = false;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
