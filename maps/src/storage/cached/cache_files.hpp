#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/area_with_details.hpp"
#include "map/sync_row.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cached cloud tier's files: one folder per signed-in user below the cache folder and one
// compact JSON file per area, named by the version it holds. Everything here blocks; the tier
// runs it on the blocking pool.

namespace tarvex_maps::storage::cached {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

/// The version of an area the tier expects: its revision and access fingerprint, none for an
/// area without an access record. Fingerprints compare as exact text.
struct CacheVersion {
    std::int64_t rev = 0;
    std::optional<std::string> fingerprint;

    friend bool operator==(const CacheVersion&, const CacheVersion&) = default;
};

/// The version of `area` as it is: its `rev` and the fingerprint of its access record.
[[nodiscard]] CacheVersion version_of(const map::Area& area);
/// The version a sync row names: "legacy" is no fingerprint, any other text (empty too) is one.
[[nodiscard]] CacheVersion version_of(const map::SyncRow& row);

/// "<area>-<rev>-<fingerprint, or none>.json". None when the fingerprint is anything but the
/// 16 lower-case hexadecimal digits the service derives: such an area is never put on disk.
[[nodiscard]] std::optional<std::string> cache_file_name(const map::AreaId& area,
                                                         const CacheVersion& version);

/// "<area>-": every cache file name of the area begins so, and no other area's does.
[[nodiscard]] std::string cache_file_prefix(const map::AreaId& area);

/// Whether the text after the name's last "." is "json" in any letter case; a name whose only
/// "." comes first, and "..", have no extension.
[[nodiscard]] bool has_json_extension(std::string_view name);

/// The user's folder below `cache_dir`, through the safe join.
[[nodiscard]] CloudResult<std::filesystem::path> user_folder(const std::filesystem::path& cache_dir,
                                                             const map::Uuid& user);

/// Reads and decodes one cache file, which must hold the area `area` at `expected`, with
/// nothing but white space after the value. A missing or unreadable file is `Internal`, a
/// decoding failure or another version inside is `Serialization`.
[[nodiscard]] CloudResult<map::AreaWithDetails> read_cache_file(const std::filesystem::path& file,
                                                                const map::AreaId& area,
                                                                const CacheVersion& expected);

/// Creates the user folder (owner only), encodes `area` compactly and replaces `file` with it
/// atomically (owner read and write only). A non-finite float is refused with
/// `Serialization` and nothing is written; a file-system failure is `Internal`.
[[nodiscard]] CloudResult<void> write_cache_file(const std::filesystem::path& folder,
                                                 const std::filesystem::path& file,
                                                 const map::AreaWithDetails& area);

/// Removes from `folder` every cache file whose name begins with one of `prefixes`, except the
/// one named `spared`, and the temporary files of such names that a write cut short by a crash
/// left (those old enough to belong to no write still under way). A missing folder, and a file
/// already gone, are fine; another failure ends the removal there.
[[nodiscard]] CloudResult<void> remove_cache_files(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& prefixes,
                                                   const std::optional<std::string>& spared);

/// Removes one file; a missing one counts as removed.
[[nodiscard]] CloudResult<void> remove_cache_file(const std::filesystem::path& file);

/// Removes the JSON files an older layout kept directly in `cache_dir`, logging each that
/// cannot be removed; a folder that cannot be listed is passed over quietly.
void remove_legacy_cache_files(const std::filesystem::path& cache_dir);

} // namespace tarvex_maps::storage::cached
