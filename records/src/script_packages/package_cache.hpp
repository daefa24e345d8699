#pragma once

#include "error/error.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "script_packages/package_manifest.hpp"
#include "script_packages/resolved_package.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The local cache of packages fetched from the cloud service, below the home folder in
// "cache/packages": module texts stored once per content hash under "blobs", and one meta
// record per resolved package version under "meta". The package provider writes it; sessions
// read it back instead of fetching again. Reads treat every problem as a miss, silently, and
// nothing here ever removes a cache file.

namespace tarvex_records::script_packages {

/// One module of a cached package version.
struct CachedModule {
    /// The module's path inside the package.
    std::string subpath;
    /// The key of the module's text among the blobs.
    std::string content_hash;

    bool operator==(const CachedModule&) const = default;
};

/// The meta record of one resolved package version.
struct CachedResolution {
    std::string version;
    /// The version's integrity value as the service gave it.
    std::string integrity;
    PackageManifest manifest;
    std::vector<CachedModule> modules;
    std::vector<ResolvedDependency> dependencies{};

    bool operator==(const CachedResolution&) const = default;
};

/// "cache/packages" below `home`; nothing is created.
[[nodiscard]] std::filesystem::path package_cache_dir(const std::filesystem::path& home);

/// The blob file of `content_hash`: "blobs", its first two hex digits, the next two, the hash.
/// The hash becomes part of the path, so anything but 64 lower-case hex digits is refused.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
package_blob_cache_path(const std::filesystem::path& cache_dir, std::string_view content_hash);

/// The meta file of owner/name at `version`: "meta", owner, name, version + ".json". The owner
/// and name must be plain file names and the version strict semantic-version text.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
package_meta_cache_path(const std::filesystem::path& cache_dir, std::string_view owner,
                        std::string_view name, std::string_view version);

/// The blob's UTF-8 text; none when the hash is refused or the file is missing, unreadable or
/// not UTF-8.
[[nodiscard]] std::optional<std::string> package_blob_read(const std::filesystem::path& cache_dir,
                                                           std::string_view content_hash);

/// The meta record of owner/name at `version`; none when the names are refused or the file is
/// missing, unreadable or not a valid record followed only by white space.
[[nodiscard]] std::optional<CachedResolution>
read_cached_resolution(const std::filesystem::path& cache_dir, std::string_view owner,
                       std::string_view name, std::string_view version);

/// The blob key of a content hash as the service writes it: every leading "sha256-" dropped
/// and the digits in lower case; none when that is not 64 hexadecimal digits.
[[nodiscard]] std::optional<std::string> package_blob_key(std::string_view content_hash);

/// The blob's text as `package_blob_read` gives it, only when its SHA-256 is the digest its
/// name claims. A blob that no longer matches is deleted, so the next fetch replaces it.
[[nodiscard]] std::optional<std::string>
package_blob_read_verified(const std::filesystem::path& cache_dir, std::string_view content_hash);

/// Stores `text` as the blob of `content_hash` (a blob key), creating its folders. Written
/// through a temporary file and a rename, so a reader never meets half a blob.
[[nodiscard]] tarvex_platform::Result<void>
package_blob_write(const std::filesystem::path& cache_dir, std::string_view content_hash,
                   std::string_view text);

/// Stores the meta record of owner/name at the record's version, creating its folders, through
/// a temporary file and a rename.
[[nodiscard]] tarvex_platform::Result<void>
write_cached_resolution(const std::filesystem::path& cache_dir, std::string_view owner,
                        std::string_view name, const CachedResolution& resolution);

/// The `modules` member of a meta record: an array of objects with both members required.
[[nodiscard]] tarvex_platform::Result<std::vector<CachedModule>>
json_read_cached_modules(tarvex_platform::json::Reader& reader);

/// The `dependencies` member of a meta record: `range` may be missing (empty), the rest not.
[[nodiscard]] tarvex_platform::Result<std::vector<ResolvedDependency>>
json_read_resolved_dependencies(tarvex_platform::json::Reader& reader);

/// Writes one module as an object, `subpath` then `content_hash`.
void cached_module_to_json(tarvex_platform::json::Writer& writer, const CachedModule& module);

/// Writes the member "dependencies" into the object being written: an array of objects with
/// owner_nickname, name, range and resolved_version in that order.
void resolved_dependencies_to_json(tarvex_platform::json::Writer& writer,
                                   std::span<const ResolvedDependency> dependencies);

/// The text of a meta file: compact JSON without a line break at the end, members in declared
/// order. Fails only when a parameter default in the manifest is a non-finite number.
[[nodiscard]] tarvex_platform::Result<std::string>
cached_resolution_to_json(const CachedResolution& resolution);

constexpr auto json_fields(tarvex_platform::json::Tag<CachedModule>) {
    namespace json = tarvex_platform::json;
    return json::record("CachedModule", json::field("subpath", &CachedModule::subpath),
                        json::field("content_hash", &CachedModule::content_hash));
}

constexpr auto json_fields(tarvex_platform::json::Tag<CachedResolution>) {
    namespace json = tarvex_platform::json;
    return json::record("CachedResolution", json::field("version", &CachedResolution::version),
                        json::field("integrity", &CachedResolution::integrity),
                        json::field("manifest", &CachedResolution::manifest),
                        json::field("modules", &CachedResolution::modules),
                        json::field("dependencies", &CachedResolution::dependencies).or_default());
}

} // namespace tarvex_records::script_packages
