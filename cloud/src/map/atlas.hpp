#pragma once

#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_cloud::map {

/// A named folder of map areas: the cloud's answer to creating or renaming one, and the record
/// of a local atlas file.
struct Atlas {
    AtlasId id;
    std::optional<Uuid> user_id{};
    std::string name;
    UtcTime created_at{};

    friend bool operator==(const Atlas&, const Atlas&) = default;
};

// `user_id` is always written, as null when none, and must stand in the array form.
constexpr auto json_fields(json::Tag<Atlas>) {
    return json::record("Atlas", map_field("id", &Atlas::id), map_field("user_id", &Atlas::user_id),
                        map_field("name", &Atlas::name),
                        map_field("created_at", &Atlas::created_at));
}

/// An atlas as the cloud service lists it, with the signed-in user's standing towards it.
/// Only ever read.
struct AtlasListItem {
    AtlasId id;
    std::string name;
    UtcTime created_at{};
    std::int64_t area_count = 0;
    bool is_owner = true;
    bool can_admin = false;
    std::optional<std::string> owner_nickname{};

    friend bool operator==(const AtlasListItem&, const AtlasListItem&) = default;
};

constexpr auto json_fields(json::Tag<AtlasListItem>) {
    using A = AtlasListItem;
    return json::record("AtlasListItem", map_field("id", &A::id), map_field("name", &A::name),
                        map_field("created_at", &A::created_at),
                        map_field("area_count", &A::area_count),
                        map_field("is_owner", &A::is_owner).or_default(),
                        map_field("can_admin", &A::can_admin).or_default(),
                        map_field("owner_nickname", &A::owner_nickname).or_default());
}

} // namespace tarvex_cloud::map
