#pragma once

#include "error/error.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_platform::semver {

/// An entry of a published version list: its version text and whether it was withdrawn.
template <typename Item>
concept ListedVersion = requires(const Item& item) {
    { item.version } -> std::convertible_to<std::string_view>;
    { item.yanked } -> std::convertible_to<bool>;
    { item.deleted } -> std::convertible_to<bool>;
};

/// The version text, exactly as listed, of the highest entry that is neither yanked nor
/// deleted, parses, and meets `requirement` (none: every release, no pre-release). Of equal
/// versions the first listed wins; none when no entry qualifies. Entries whose text does not
/// parse are skipped; a requirement that does not parse is the error, whatever the list holds.
template <ListedVersion Item>
[[nodiscard]] Result<std::optional<std::string>>
latest_matching_version(std::span<const Item> items, std::optional<std::string_view> requirement) {
    Requirement wanted;
    if (requirement) {
        auto parsed = parse_requirement(*requirement);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        wanted = std::move(*parsed);
    }
    const Item* best = nullptr;
    std::optional<Version> best_version;
    for (const Item& item : items) {
        if (item.yanked || item.deleted) continue;
        auto version = parse(item.version);
        if (!version || !matches(wanted, *version)) continue;
        if (best_version && !(*version > *best_version)) continue;
        best = &item;
        best_version = std::move(*version);
    }
    if (best == nullptr) return std::optional<std::string>();
    return std::optional<std::string>(std::string(best->version));
}

} // namespace tarvex_platform::semver
