#pragma once

#include "date_time/utc_time.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <string>

namespace tarvex_cloud::packages::records {

/// One access grant of a package: to one grantee, or with `all_friends` to every friend of
/// the package's owner. Read from an object or an array of the fields in order.
struct PackageGrantView {
    tarvex_platform::uuid::Uuid id;
    bool all_friends = false;
    std::optional<tarvex_platform::uuid::Uuid> grantee_id{};
    std::optional<std::string> grantee_nickname{};
    tarvex_platform::date_time::UtcTime created_at{};

    bool operator==(const PackageGrantView&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<PackageGrantView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("PackageGrantView", map_field("id", &PackageGrantView::id),
                        map_field("all_friends", &PackageGrantView::all_friends).or_default(),
                        map_field("grantee_id", &PackageGrantView::grantee_id),
                        map_field("grantee_nickname", &PackageGrantView::grantee_nickname),
                        map_field("created_at", &PackageGrantView::created_at));
}

} // namespace tarvex_cloud::packages::records
