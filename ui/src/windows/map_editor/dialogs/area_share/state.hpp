#pragma once

#include "components/share_picker/state.hpp"
#include "map/atlas.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// What the share dialog of one map keeps.
namespace tarvex_ui::windows::map_editor::dialogs {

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
struct AreaShareDialog {
    /// None until the secrets have loaded; never loaded for a user who does not own the map.
    std::optional<SecretCounts> secret_counts;
    components::share_picker::Recipients recipients;
    LoadState<tarvex_cloud::shares::records::GrantTreeNode> grants;
    std::string area_name;
    std::vector<ShareResult> share_results;
    std::vector<ServerDisclosure> servers;
    std::optional<std::string> owner_nickname;
    std::optional<std::string> grants_notice;
    std::optional<GrantFlagsEdit> edit;
    std::optional<PreviewState> preview;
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

} // namespace tarvex_ui::windows::map_editor::dialogs
