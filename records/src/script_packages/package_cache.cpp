/*
 * Keeps module texts and package resolutions on disk, the texts filed by content hash and the
 * resolutions by owner, name and version. Two path builders check their inputs, and the read and
 * write functions take their paths from them. Reads turn a failure into an empty optional, so
 * callers see a miss, while writes return the error. Only `package_blob_read_verified` compares a
 * text with its hash; the plain read and the write take the caller's hash as given.
 */
#include "script_packages/package_cache.hpp"

#include "crypto/sha256.hpp"
#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "files/write_file_atomic.hpp"
#include "json/codec.hpp"
#include "record_files/home_folders.hpp"
#include "record_files/quoted_text.hpp"
#include "script_packages/package_names.hpp"
#include "semver/version.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
namespace fs = std::filesystem;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Blobs are spread over two levels of folders named by the hash's leading digits, so that no
// folder grows to hold every module ever fetched.
constexpr std::size_t kBlobFolderDigits = 2;

} // namespace

fs::path package_cache_dir(const fs::path& home) {
    return home / record_files::kPackageCacheFolder / "packages";
}

Result<fs::path> package_blob_cache_path(const fs::path& cache_dir, std::string_view content_hash) {
    // Has to come before the slicing, since `substr` throws when its start lies past the end of
    // the text.
    if (auto checked = check_content_hash(content_hash); !checked)
        return std::unexpected(std::move(checked.error()));
    // A hash beginning "ab12" is stored as blobs/ab/12/ followed by the whole hash. Reads and
    // writes share this layout, so changing it turns existing blobs into misses.
    return cache_dir / "blobs" / content_hash.substr(0, kBlobFolderDigits) /
           content_hash.substr(kBlobFolderDigits, kBlobFolderDigits) / content_hash;
}

Result<fs::path> package_meta_cache_path(const fs::path& cache_dir, std::string_view owner,
                                         std::string_view name, std::string_view version) {
    // Parsing only checks the version; the file name uses the text as given, not a normalised
    // form. Owner and name are joined one at a time, so each is checked as a component of its own.
    if (auto parsed = tarvex_platform::semver::parse(version); !parsed)
        return std::unexpected(std::move(parsed.error()));
    auto owner_dir = files::safe_join(cache_dir / "meta", owner);
    if (!owner_dir) return owner_dir;
    auto name_dir = files::safe_join(*owner_dir, name);
    if (!name_dir) return name_dir;
    return files::safe_join(*name_dir, std::string(version) + ".json");
}

std::optional<std::string> package_blob_read(const fs::path& cache_dir,
                                             std::string_view content_hash) {
    auto path = package_blob_cache_path(cache_dir, content_hash);
    if (!path) return std::nullopt;
    auto text = files::read_text_file(*path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<CachedResolution> read_cached_resolution(const fs::path& cache_dir,
                                                       std::string_view owner,
                                                       std::string_view name,
                                                       std::string_view version) {
    auto path = package_meta_cache_path(cache_dir, owner, name, version);
    if (!path) return std::nullopt;
    auto text = files::read_text_file(*path);
    if (!text) return std::nullopt;
    // A file that does not parse counts as a miss, and it is left in place.
    auto resolution = json::from_text<CachedResolution>(*text);
    if (!resolution) return std::nullopt;
    return std::move(*resolution);
}

Result<std::vector<CachedModule>> json_read_cached_modules(json::Reader& reader) {
    std::vector<CachedModule> modules;
    if (auto read = json::read(reader, modules); !read) return std::unexpected(read.error());
    return modules;
}

Result<std::vector<ResolvedDependency>> json_read_resolved_dependencies(json::Reader& reader) {
    std::vector<ResolvedDependency> dependencies;
    if (auto read = json::read(reader, dependencies); !read) return std::unexpected(read.error());
    return dependencies;
}

void cached_module_to_json(json::Writer& writer, const CachedModule& module) {
    json::write(writer, module);
}

void resolved_dependencies_to_json(json::Writer& writer,
                                   std::span<const ResolvedDependency> dependencies) {
    // Writes a key and its array, not a complete value, so the writer must already be inside an
    // open object, which the caller closes.
    writer.write_key("dependencies");
    writer.begin_array();
    for (const ResolvedDependency& dependency : dependencies)
        json::write(writer, dependency);
    writer.end_array();
}

Result<std::string> cached_resolution_to_json(const CachedResolution& resolution) {
    return json::to_text(resolution, {.layout = json::Layout::Compact});
}

// Turns a hash as written elsewhere into the form used for blob paths. "sha256-sha256-AB..." loses
// both prefixes and is lower-cased before it is checked. The prefix is matched before the folding,
// so a capitalised "SHA256-" is not stripped.
std::optional<std::string> package_blob_key(std::string_view content_hash) {
    constexpr std::string_view prefix = "sha256-";
    while (content_hash.starts_with(prefix))
        content_hash.remove_prefix(prefix.size());
    std::string key(content_hash);
    // The lambda takes `unsigned char` because `tolower` is undefined for negative values, which a
    // plain `char` above 127 can have.
    std::ranges::transform(key, key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!check_content_hash(key)) return std::nullopt;
    return key;
}

std::optional<std::string> package_blob_read_verified(const fs::path& cache_dir,
                                                      std::string_view content_hash) {
    auto text = package_blob_read(cache_dir, content_hash);
    // The comparison is exact, so `content_hash` has to be spelled as `sha256_hex` spells it,
    // without a prefix. A missing blob also returns here, as the empty optional it already is.
    if (!text || tarvex_platform::crypto::sha256_hex(*text) == content_hash) return text;
    if (auto path = package_blob_cache_path(cache_dir, content_hash)) {
        std::error_code ignored;
        // Removes the mismatched file so that `package_blob_read`, which does not compare hashes,
        // cannot return it later. Removal is best effort: the answer is a miss even if it fails.
        fs::remove(*path, ignored);
    }
    return std::nullopt;
}

namespace {

Result<void> write_cache_file(const fs::path& path, std::string_view text) {
    std::error_code error;
    // The blob and meta paths lie several folders deep, so the parents are made first. Folders
    // that already exist are no error.
    fs::create_directories(path.parent_path(), error);
    if (error) {
        return std::unexpected(Error("create " + record_files::quoted_path(path.parent_path()),
                                     Error(error.message())));
    }
    return files::write_file_atomic(path, text);
}

} // namespace

// The text is not hashed here, so a text stored under the wrong hash is noticed only by
// `package_blob_read_verified`.
Result<void> package_blob_write(const fs::path& cache_dir, std::string_view content_hash,
                                std::string_view text) {
    auto path = package_blob_cache_path(cache_dir, content_hash);
    if (!path) return std::unexpected(std::move(path.error()));
    return write_cache_file(*path, text);
}

Result<void> write_cached_resolution(const fs::path& cache_dir, std::string_view owner,
                                     std::string_view name, const CachedResolution& resolution) {
    // The version comes from the resolution itself, so the file name and the content agree; a
    // later read must ask for exactly that version text.
    auto path = package_meta_cache_path(cache_dir, owner, name, resolution.version);
    if (!path) return std::unexpected(std::move(path.error()));
    // Converted to text before anything touches the disk, so a failure here creates no folder and
    // leaves an earlier entry as it was.
    auto text = cached_resolution_to_json(resolution);
    if (!text) return std::unexpected(std::move(text.error()));
    return write_cache_file(*path, *text);
}

} // namespace tarvex_records::script_packages
