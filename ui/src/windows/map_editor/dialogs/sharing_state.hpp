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
    bool sharing = false;
    bool all_shared = false;
    std::optional<UserId> revoke_confirm;
    bool revoking = false;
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
