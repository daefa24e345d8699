#pragma once

#include "json/enum_text.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::records {

/// Which packages a search lists, sent as its wire word.
enum class PackageSearchCategory {
    /// Packages aligned to a host and host-agnostic ones: "both".
    Both,
    /// Packages aligned to a game-server host: "mud".
    Mud,
    /// Host-agnostic packages only: "universal".
    Universal,
};

constexpr auto json_variants(tarvex_platform::json::Tag<PackageSearchCategory>) {
    namespace json = tarvex_platform::json;
    return json::variants<PackageSearchCategory>({{PackageSearchCategory::Both, "both"},
                                                  {PackageSearchCategory::Mud, "mud"},
                                                  {PackageSearchCategory::Universal, "universal"}});
}

/// One package of a search's answer. Read from an object or an array of at least the first
/// three fields in order.
struct PackageSearchResult {
    tarvex_platform::uuid::Uuid package_id;
    std::string owner_nickname;
    std::string name;
    /// Empty when absent; null is refused.
    std::string description{};
    std::optional<std::string> latest_version{};
    std::vector<std::string> aligned_hosts{};
    bool host_agnostic = false;
    /// An integer is read as a double.
    std::optional<double> avg_rating{};
    std::uint64_t rating_count = 0;
    std::uint64_t install_count = 0;

    bool operator==(const PackageSearchResult&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<PackageSearchResult>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record(
        "PackageSearchResult", map_field("package_id", &PackageSearchResult::package_id),
        map_field("owner_nickname", &PackageSearchResult::owner_nickname),
        map_field("name", &PackageSearchResult::name),
        map_field("description", &PackageSearchResult::description).or_default(),
        map_field("latest_version", &PackageSearchResult::latest_version).or_default(),
        map_field("aligned_hosts", &PackageSearchResult::aligned_hosts).or_default(),
        map_field("host_agnostic", &PackageSearchResult::host_agnostic).or_default(),
        map_field("avg_rating", &PackageSearchResult::avg_rating).or_default(),
        map_field("rating_count", &PackageSearchResult::rating_count).or_default(),
        map_field("install_count", &PackageSearchResult::install_count).or_default());
}

} // namespace tarvex_cloud::packages::records
