#pragma once

#include "cloud_api/cloud_error.hpp"
#include "components/share_picker/state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// What the dialogs that hand maps to friends keep alike: the grants that exist and what the
// last submission did. The friends to choose from are the share picker's.
namespace tarvex_ui::windows::map_editor::dialogs {

using components::share_picker::FriendsState;
using components::share_picker::FriendView;
using components::share_picker::LoadFailed;
using components::share_picker::Loading;
using components::share_picker::LoadState;
using components::share_picker::UserId;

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

} // namespace tarvex_ui::windows::map_editor::dialogs
