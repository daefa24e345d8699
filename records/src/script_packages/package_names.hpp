#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::script_packages {

/// Longest name, in Unicode scalar values of the trimmed name.
inline constexpr std::size_t kMaxNameCharacters = 64;

/// Checks a name for a user automation, module or folder of the automations tree: nothing when
/// it is acceptable, else one line for the user ("Name cannot be empty", "Name cannot contain
/// '<c>'", "'CON.txt' is a reserved name", ...). Leading and trailing Unicode white space is
/// ignored. Never fails otherwise.
[[nodiscard]] std::optional<std::string> validate_file_name(std::string_view name);

/// Checks a local package's name: letters and digits in the Unicode sense, "-" and "_", at most
/// 64 of them once trimmed. Nothing when acceptable, else the line for the user.
[[nodiscard]] std::optional<std::string> validate_package_name(std::string_view name);

/// Whether two names are the same name: equal once trimmed of Unicode white space and mapped
/// to lower case by the full Unicode mapping, with no other normalisation.
[[nodiscard]] bool eq_trimmed_lowercase(std::string_view a, std::string_view b);

/// `text` mapped to lower case by the full Unicode mapping (one character may become several;
/// no locale rules). `text` must be UTF-8.
[[nodiscard]] std::string to_unicode_lowercase(std::string_view text);

/// Succeeds when `hash` is a content hash as module bodies and blobs are named by: exactly 64
/// lower-case hexadecimal digits. Such a text is always a safe file name.
[[nodiscard]] tarvex_platform::Result<void> check_content_hash(std::string_view hash);

/// Succeeds when `version` is a strict semantic version ("1.2.3-beta.1+build"), as every
/// version that names a folder or file must be.
[[nodiscard]] tarvex_platform::Result<void> check_package_version(std::string_view version);

/// `base` / owner / name / version for a package version's own folder or record. Each part
/// must be one plain path component (the safe join's rules) and the version a strict semantic
/// version, so nothing from a registry or a lock can reach outside `base`. Fails with "Invalid
/// package path for <owner>/<name>@<version>" and the reason as cause. Touches no file.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
package_version_path(const std::filesystem::path& base, std::string_view owner,
                     std::string_view name, std::string_view version);

/// One published version of a shared package as the package registry lists it.
struct VersionListItem {
    std::string version;
    bool yanked = false;
    bool deleted = false;
    tarvex_platform::date_time::UtcTime published_at{};

    bool operator==(const VersionListItem&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<VersionListItem>) {
    namespace json = tarvex_platform::json;
    return json::record("VersionListItem", json::field("version", &VersionListItem::version),
                        json::field("yanked", &VersionListItem::yanked).or_default(),
                        json::field("deleted", &VersionListItem::deleted).or_default(),
                        json::field("published_at", &VersionListItem::published_at));
}

/// Reads a version list: an array of objects with "version" (text) and "published_at" (RFC
/// 3339 text, held in UTC) required and "yanked" and "deleted" (false when absent); unknown
/// keys skipped. The first entry that cannot be read fails the whole list with its error.
[[nodiscard]] tarvex_platform::Result<std::vector<VersionListItem>>
read_version_list_item(const tarvex_platform::json::Value& value);

} // namespace tarvex_records::script_packages
