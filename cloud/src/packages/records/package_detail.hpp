#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The package registry's summary and detail of one package. Records are read from parsed
// answers: members by name in any order (unknown ones skipped) or, where allowed, an array of
// the fields in order; ids are UUIDs in any text form, times RFC 3339 held in UTC.

namespace tarvex_cloud::packages::records {

using tarvex_platform::date_time::UtcTime;
using tarvex_platform::uuid::Uuid;

/// A package's summary, as the registry answers an update or a creation.
struct PackageView {
    Uuid id;
    Uuid owner_id;
    std::string name;
    /// Empty when absent; null is refused.
    std::string description{};
    /// Anyone may discover and install it; otherwise only the friends it is shared with.
    bool is_public = false;
    UtcTime created_at{};
    UtcTime updated_at{};
    std::optional<std::string> owner_nickname{};

    bool operator==(const PackageView&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<PackageView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("PackageView", map_field("id", &PackageView::id),
                        map_field("owner_id", &PackageView::owner_id),
                        map_field("name", &PackageView::name),
                        map_field("description", &PackageView::description).or_default(),
                        map_field("is_public", &PackageView::is_public).or_default(),
                        map_field("created_at", &PackageView::created_at),
                        map_field("updated_at", &PackageView::updated_at),
                        map_field("owner_nickname", &PackageView::owner_nickname));
}

/// The full view of one package: its summary and, in the same JSON object beside it, the
/// counters, rating and README. Absent detail members take their defaults.
struct PackageDetail {
    PackageView package;
    std::optional<std::string> latest_version{};
    std::int64_t version_count = 0;
    /// The game hosts the package targets; empty for a host-agnostic package.
    std::vector<std::string> aligned_hosts{};
    /// The mean rating; none while unrated. An integer is read as a double.
    std::optional<double> avg_rating{};
    std::int64_t rating_count = 0;
    std::int64_t install_count = 0;
    std::optional<std::string> readme{};
    bool viewer_can_admin = false;

    bool operator==(const PackageDetail&) const = default;
};

/// Reads a `PackageDetail` from a JSON object (no array form): the eight detail members by
/// their types, every other member set aside and read as the `PackageView` summary. Any other
/// value fails expecting "struct PackageDetail".
[[nodiscard]] tarvex_platform::Result<PackageDetail>
deserialize_package_detail(const tarvex_platform::json::Value& value);

} // namespace tarvex_cloud::packages::records

namespace tarvex_platform::json {

/// Read from a parsed value only, as `deserialize_package_detail` reads it.
template <> struct Codec<tarvex_cloud::packages::records::PackageDetail> {
    static Result<void> read(const Value& value,
                             tarvex_cloud::packages::records::PackageDetail& out);
};

} // namespace tarvex_platform::json
