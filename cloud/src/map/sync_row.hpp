#pragma once

#include "map/area.hpp"
#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <string>

namespace tarvex_cloud::map {

/// One row of the sync listing: an area's revision and access fingerprint, so that a change
/// of content or of rights shows without fetching the area.
struct SyncRow {
    AreaId area_id;
    std::int64_t rev = 0;
    /// `access_fingerprint` of the area's rights, or "legacy" for an area without them.
    std::string access_fingerprint;

    friend bool operator==(const SyncRow&, const SyncRow&) = default;
};

constexpr auto json_fields(json::Tag<SyncRow>) {
    return json::record("SyncRow", map_field("area_id", &SyncRow::area_id),
                        map_field("rev", &SyncRow::rev),
                        map_field("access_fingerprint", &SyncRow::access_fingerprint));
}

/// The row that stands for `area` in a listing built from the areas held.
[[nodiscard]] inline SyncRow sync_row_of(const Area& area) {
    return {area.id, area.rev, area_fingerprint(area)};
}

/// The signed-in user, as the cloud's "/me" resource gives it; other members are ignored.
struct Me {
    Uuid id;

    friend bool operator==(const Me&, const Me&) = default;
};

constexpr auto json_fields(json::Tag<Me>) { return json::record("Me", map_field("id", &Me::id)); }

} // namespace tarvex_cloud::map
