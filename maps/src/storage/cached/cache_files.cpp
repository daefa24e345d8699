#include "storage/cached/cache_files.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "files/write_file_atomic.hpp"
#include "json/writer.hpp"
#include "logging/log.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace tarvex_maps::storage::cached {
namespace {

namespace fs = std::filesystem;
namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_cloud::cloud_api::CloudError;

constexpr logging::Target kLog{"tarvex_maps::storage::cached"};
constexpr std::size_t kFingerprintDigits = 16;
constexpr std::string_view kNoFingerprint = "none";
// A cache write takes well under a second: a temporary file this old is one a crash left.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

bool is_stale(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_time_type written = entry.last_write_time(error);
    return !error && fs::file_time_type::clock::now() - written > kStaleTemporaryAge;
}

bool is_service_fingerprint(std::string_view text) {
    return text.size() == kFingerprintDigits && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

CloudError from_internal(const tarvex_platform::Error& error) {
    return tarvex_cloud::cloud_api::cloud_error_from_internal(error);
}

CloudError from_decode(const tarvex_platform::Error& error) {
    return tarvex_cloud::cloud_api::cloud_error_from_decode(error);
}

CloudError internal(std::string text) { return {CloudError::Internal{std::move(text)}}; }

CloudError os_failure(std::string_view what, const fs::path& path, std::error_code code) {
    return internal(fmt::format("{} {}: {}", what, path.string(),
                                tarvex_platform::os_error(code).short_text()));
}

} // namespace

CacheVersion version_of(const map::Area& area) {
    if (!area.access) return {.rev = area.rev, .fingerprint = std::nullopt};
    return {.rev = area.rev, .fingerprint = map::access_fingerprint(*area.access)};
}

CacheVersion version_of(const map::SyncRow& row) {
    if (row.access_fingerprint == map::kLegacyFingerprint) {
        return {.rev = row.rev, .fingerprint = std::nullopt};
    }
    return {.rev = row.rev, .fingerprint = row.access_fingerprint};
}

std::optional<std::string> cache_file_name(const map::AreaId& area, const CacheVersion& version) {
    if (version.fingerprint && !is_service_fingerprint(*version.fingerprint)) return std::nullopt;
    return fmt::format("{}{}-{}.json", cache_file_prefix(area), version.rev,
                       version.fingerprint ? std::string_view(*version.fingerprint)
                                           : kNoFingerprint);
}

std::string cache_file_prefix(const map::AreaId& area) {
    return tarvex_platform::uuid::format_uuid(area) + "-";
}

bool has_json_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
    return tarvex_platform::text::equals_ignoring_ascii_case(name.substr(dot + 1), "json");
}

CloudResult<fs::path> user_folder(const fs::path& cache_dir, const map::Uuid& user) {
    auto folder = files::safe_join(cache_dir, tarvex_platform::uuid::format_uuid(user));
    if (!folder) return std::unexpected(from_internal(folder.error()));
    return std::move(*folder);
}

CloudResult<map::AreaWithDetails> read_cache_file(const fs::path& file, const map::AreaId& area,
                                                  const CacheVersion& expected) {
    auto text = files::read_text_file(file);
    if (!text) return std::unexpected(from_internal(text.error()));
    auto record = map::map_from_text<map::AreaWithDetails>(*text);
    if (!record) return std::unexpected(from_decode(record.error()));
    // A file another writer or version left under this name is not the indexed area.
    if (record->area.id != area || version_of(record->area) != expected) {
        return std::unexpected(CloudError{CloudError::Serialization{
            fmt::format("{} holds another area or version than its name", file.string())}});
    }
    return std::move(*record);
}

CloudResult<void> write_cache_file(const fs::path& folder, const fs::path& file,
                                   const map::AreaWithDetails& area) {
    json::Writer writer(
        {.layout = json::Layout::Compact, .non_finite_floats = json::NonFiniteFloats::Refuse});
    map::MapCodec<map::AreaWithDetails>::write(writer, area);
    auto text = std::move(writer).finish();
    if (!text) return std::unexpected(from_decode(text.error()));
    if (auto made = files::create_dirs(folder); !made) {
        return std::unexpected(from_internal(made.error()));
    }
    // Shared maps may carry their owners' secrets: only this user may enter the folder.
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return std::unexpected(os_failure("protect", folder, error));
    auto written = files::write_file_atomic(file, *text, {.mode = files::kOwnerOnlyMode});
    if (!written) return std::unexpected(from_internal(written.error()));
    return {};
}

CloudResult<void> remove_cache_files(const fs::path& folder,
                                     const std::vector<std::string>& prefixes,
                                     const std::optional<std::string>& spared) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    if (error == std::errc::no_such_file_or_directory) return {};
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!tarvex_platform::text::is_valid_utf8(name) || name == spared) continue;
        const auto named = [&](std::string_view file) {
            return std::ranges::any_of(
                prefixes, [&](const std::string& prefix) { return file.starts_with(prefix); });
        };
        if (const std::optional<std::string_view> target = files::atomic_write_target(name)) {
            if (!named(*target) || !is_stale(*entry)) continue;
        } else if (!has_json_extension(name) || !named(name)) {
            continue;
        }
        std::error_code removed;
        fs::remove(entry->path(), removed);
        if (removed && removed != std::errc::no_such_file_or_directory) {
            return std::unexpected(os_failure("remove", entry->path(), removed));
        }
    }
    if (error) return std::unexpected(os_failure("list", folder, error));
    return {};
}

CloudResult<void> remove_cache_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(os_failure("remove", file, error));
    }
    return {};
}

void remove_legacy_cache_files(const fs::path& cache_dir) {
    std::error_code error;
    for (fs::directory_iterator entry(cache_dir, error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code status_error;
        if (!entry->is_regular_file(status_error) || status_error) continue;
        const std::string name = entry->path().filename().string();
        if (!tarvex_platform::text::is_valid_utf8(name) || !has_json_extension(name)) continue;
        std::error_code removed;
        fs::remove(entry->path(), removed);
        if (removed) {
            logging::warn(kLog, "Failed to remove legacy cache file {}: {}", entry->path().string(),
                          removed.message());
        }
    }
}

} // namespace tarvex_maps::storage::cached
