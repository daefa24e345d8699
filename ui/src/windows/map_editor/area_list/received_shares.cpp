/*
 * Works out who shared a map with the user and puts it into words. received_share_index boils the
 * received grants down to one per map and one per folder, find_received_share looks a map up
 * there, and shared_by falls back on the map's own record when no grant is found. shared_by_text
 * turns the result into a line of text.
 */
#include "windows/map_editor/area_list/received_shares.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

template <typename Key>
void keep_earliest(std::map<Key, ReceivedShare>& index, const Key& key, ReceivedShare share) {
    // The share is passed as a copy, so it is still whole for the comparison when the key was
    // already there.
    auto [at, made] = index.try_emplace(key, share);
    // Equal times keep the one met first: grants made at 5, 3 and 3 leave the first of the two
    // made at 3.
    if (!made && share.created_at < at->second.created_at) at->second = std::move(share);
}

} // namespace

ReceivedShareIndex
received_share_index(const std::vector<tarvex_cloud::shares::records::ShareGrantRow>& grants) {
    ReceivedShareIndex index;
    for (const auto& row : grants) {
        const auto& grant = row.grant;
        ReceivedShare share{.grantor_id = grant.grantor_id,
                            .grantor_nickname = grant.grantor_nickname,
                            .owner_nickname = grant.owner_nickname,
                            .created_at = grant.created_at};
        // A grant of an area inside a folder is the area's: it says nothing of the folder's
        // other maps.
        if (grant.area_id) {
            keep_earliest(index.by_area, *grant.area_id, std::move(share));
        } else if (grant.atlas_id) {
            // A grant that names neither a map nor a folder adds nothing to the index.
            keep_earliest(index.by_atlas, *grant.atlas_id, std::move(share));
        }
    }
    return index;
}

const ReceivedShare* find_received_share(const ReceivedShareIndex& index,
                                         const tarvex_cloud::map::AreaId& area,
                                         const std::optional<tarvex_cloud::map::AtlasId>& atlas) {
    // The map's own grant wins over its folder's, even if the folder's is older. The pointer
    // returned leads into the index and lasts no longer than it.
    if (const auto found = index.by_area.find(area); found != index.by_area.end()) {
        return &found->second;
    }
    if (!atlas) return nullptr;
    const auto found = index.by_atlas.find(*atlas);
    return found == index.by_atlas.end() ? nullptr : &found->second;
}

SharedBy shared_by(const ReceivedShareIndex* index, const tarvex_maps::model::AreaIndex& area) {
    const ReceivedShare* share =
        index == nullptr ? nullptr : find_received_share(*index, area.id, area.atlas_id);
    if (share == nullptr) {
        // Without a grant the owner stands as the sharer. Maps with no known owner all get the
        // same zero key and so fall into one group.
        return {.key = area.user_id.value_or(tarvex_cloud::map::Uuid{}),
                .label = area.owner_nickname.value_or("a friend"),
                .owner = std::nullopt};
    }
    SharedBy by{.key = share->grantor_id,
                .label = share->grantor_nickname.value_or("a friend"),
                .owner = std::nullopt};
    // A re-shared map names its owner too.
    if (area.user_id && *area.user_id != share->grantor_id) {
        by.owner =
            area.owner_nickname ? *area.owner_nickname : share->owner_nickname.value_or("a friend");
    }
    return by;
}

std::string shared_by_text(const SharedBy& by) {
    std::string text = "Shared by " + by.label;
    if (by.owner) text += " \u00b7 owned by " + *by.owner;
    return text;
}

} // namespace tarvex_ui::windows::map_editor
