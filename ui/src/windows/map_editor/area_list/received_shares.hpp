#pragma once

#include "model/area_index.hpp"
#include "shares/records/share_grant.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Who passed a shared map on to the user: the grants the user received, by the map and by the
// folder they name.
namespace tarvex_ui::windows::map_editor {

/// What one received grant tells about its map or folder.
struct ReceivedShare {
    tarvex_cloud::shares::records::Uuid grantor_id;
    std::optional<std::string> grantor_nickname;
    std::optional<std::string> owner_nickname;
    tarvex_cloud::shares::records::UtcTime created_at{};

    friend bool operator==(const ReceivedShare&, const ReceivedShare&) = default;
};

/// One share a map and one a folder: when several grants name the same, the earliest made.
struct ReceivedShareIndex {
    std::map<tarvex_cloud::map::AreaId, ReceivedShare> by_area;
    std::map<tarvex_cloud::map::AtlasId, ReceivedShare> by_atlas;
};

[[nodiscard]] ReceivedShareIndex
received_share_index(const std::vector<tarvex_cloud::shares::records::ShareGrantRow>& grants);

/// The share of the map, else of its folder; none when neither was received.
[[nodiscard]] const ReceivedShare*
find_received_share(const ReceivedShareIndex& index, const tarvex_cloud::map::AreaId& area,
                    const std::optional<tarvex_cloud::map::AtlasId>& atlas);

/// The sharer of a shared map and, when someone else owns it, the owner: the area inspector's
/// "Shared by" line and the area list's groups.
struct SharedBy {
    /// Groups the map: the sharer's user id, else its owner's (zero when unknown).
    tarvex_cloud::map::Uuid key{};
    /// The sharer's nickname, else "a friend".
    std::string label;
    /// Only when the sharer is not the map's owner.
    std::optional<std::string> owner;
};
[[nodiscard]] SharedBy shared_by(const ReceivedShareIndex* index,
                                 const tarvex_maps::model::AreaIndex& area);

/// "Shared by " the sharer, and " · owned by " the owner when they differ.
[[nodiscard]] std::string shared_by_text(const SharedBy& by);

} // namespace tarvex_ui::windows::map_editor
