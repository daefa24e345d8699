#pragma once

#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_cloud::map {

/// The rights the viewing user has on an area.
struct AreaAccess {
    bool is_owner = false;
    /// May edit the owner's map.
    bool can_edit = false;
    /// May pass read access on to others, one level deep.
    bool can_reshare = false;
    bool can_copy = false;
    /// Rename, delete, move, manage shares and reveal secrets; not transfer or appoint admins.
    bool can_admin = false;
    /// The parts of the map marked secret are included for this user.
    bool include_secrets = false;

    friend bool operator==(const AreaAccess&, const AreaAccess&) = default;
};

constexpr auto json_fields(json::Tag<AreaAccess>) {
    return json::record("AreaAccess", map_field("is_owner", &AreaAccess::is_owner),
                        map_field("can_edit", &AreaAccess::can_edit),
                        map_field("can_reshare", &AreaAccess::can_reshare),
                        map_field("can_copy", &AreaAccess::can_copy),
                        map_field("can_admin", &AreaAccess::can_admin).or_default(),
                        map_field("include_secrets", &AreaAccess::include_secrets));
}

/// One map area's description, without its content (the area document carries that). An area
/// without `access` is one whose rights are not restricted.
struct Area {
    AreaId id;
    std::optional<Uuid> user_id{};
    std::optional<AtlasId> atlas_id{};
    std::optional<std::string> atlas_name{};
    std::string name;
    UtcTime created_at{};
    std::int64_t rev = 0;
    std::optional<AreaAccess> access{};
    std::optional<std::string> owner_nickname{};
    std::optional<AreaId> copied_from_area_id{};
    std::optional<std::int64_t> copied_from_rev{};
    std::optional<UtcTime> copied_at{};
    /// Given by the cloud service and written back unchanged.
    std::optional<std::string> family_token{};

    friend bool operator==(const Area&, const Area&) = default;
};

// `user_id` and `atlas_id` are always written and must stand in the array form, if only as
// null; the optionals after `rev` are left out when none and may end the array form early.
constexpr auto json_fields(json::Tag<Area>) {
    return json::record(
        "Area", map_field("id", &Area::id), map_field("user_id", &Area::user_id),
        map_field("atlas_id", &Area::atlas_id),
        map_field("atlas_name", &Area::atlas_name).or_default().omit_none(),
        map_field("name", &Area::name), map_field("created_at", &Area::created_at),
        map_field("rev", &Area::rev), map_field("access", &Area::access).or_default().omit_none(),
        map_field("owner_nickname", &Area::owner_nickname).or_default().omit_none(),
        map_field("copied_from_area_id", &Area::copied_from_area_id).or_default().omit_none(),
        map_field("copied_from_rev", &Area::copied_from_rev).or_default().omit_none(),
        map_field("copied_at", &Area::copied_at).or_default().omit_none(),
        map_field("family_token", &Area::family_token).or_default().omit_none());
}

/// What a sync row carries in place of a fingerprint for an area without an access record.
inline constexpr std::string_view kLegacyFingerprint = "legacy";

/// The access fingerprint sync rows carry: the first 8 bytes of the SHA-256 of
/// "v2|" and the six flags in declaration order as "1"/"0" joined by "|", as 16 lower-case
/// hexadecimal digits. A change of any right changes it.
[[nodiscard]] std::string access_fingerprint(const AreaAccess& access);

/// The fingerprint of an area's rights, or "legacy" when it has no access record.
[[nodiscard]] std::string area_fingerprint(const Area& area);

} // namespace tarvex_cloud::map
