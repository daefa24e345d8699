/*
 * Builds the paths of a store's area and atlas files from their ids, and scans those files into
 * records. An area scan stamps each JSON file, takes over the known record where the stamp still
 * matches, and parses the others on the blocking pool, reading only the header and checking the
 * rest for syntax. Files that cannot be read or parsed are logged and left out, so a scan gives a
 * result even from a damaged or absent store. Nothing is kept between calls: the caller passes in
 * what it knows from earlier reads.
 */
#include "storage/local_store.hpp"

#include "files/folders.hpp"
#include "files/safe_join.hpp"
#include "json/messages.hpp"
#include "logging/log.hpp"
#include "storage/area_file.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
namespace {

namespace fs = std::filesystem;
namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_maps::storage::local"};
constexpr std::string_view kJsonExtension = ".json";

// The document's own lists: checked for syntax and skipped; the first four must be there.
constexpr std::array<std::string_view, 6> kContentMembers = {
    "properties", "rooms", "labels", "shapes", "content_hash", "linked_areas"};
constexpr std::size_t kRequiredContentMembers = 4;

// Gives the position rather than a yes or no, as it serves both as the bit in the set of members
// seen and to tell the required ones, which come first.
std::optional<std::size_t> content_member(std::string_view name) {
    for (std::size_t i = 0; i < kContentMembers.size(); ++i) {
        if (kContentMembers[i] == name) return i;
    }
    return std::nullopt;
}

// The names come from the field table of `map::Area`, so a field added there is recognised here
// without another list to maintain.
bool is_area_member(std::string_view name) {
    return std::apply([&](const auto&... fields) { return ((fields.name == name) || ...); },
                      json::kFieldTable<map::Area>.fields);
}

fs::path id_file(const fs::path& folder, const tarvex_platform::uuid::Uuid& id) {
    return folder / (tarvex_platform::uuid::format_uuid(id) + std::string(kJsonExtension));
}

// The JSON files of `folder` in name order, each with its stamp (none when it could not be
// told).
std::vector<std::pair<fs::path, std::optional<FileStamp>>> json_files(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::optional<FileStamp>>> files;
    auto entries = tarvex_platform::files::list_folder(folder);
    // A folder that cannot be listed, such as one not made yet, counts as empty.
    if (!entries) return files;
    for (const tarvex_platform::files::FolderEntry& entry : *entries) {
        // The stamp is taken before the file is read. A file replaced in between is recorded with
        // its older stamp and so looks changed to the next scan.
        if (has_json_extension(entry.path)) files.emplace_back(entry.path, file_stamp(entry.path));
    }
    return files;
}

// `parse(path, text)` of every JSON file of `files` that `take(i)` gives no record for, the
// others' records taken, in order; the files are read and parsed on the free workers of the
// blocking pool as well as this thread. A file that cannot be read, or that `parse` gives
// none for, is left out.
template <typename Record, typename Parse, typename Take>
std::vector<Record>
parse_json_files(const std::vector<std::pair<fs::path, std::optional<FileStamp>>>& files,
                 Parse parse, Take take) {
    // One slot per file: each worker writes only the slot of its own file, which needs no lock,
    // and the records come out in the order of `files` whichever finishes first.
    std::vector<std::optional<Record>> parsed(files.size());
    // The largest files are read first, so that the scan does not end waiting on one.
    std::vector<std::pair<std::uintmax_t, std::size_t>> by_size;
    by_size.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        parsed[i] = take(i);
        // A file without a stamp counts as 0 bytes and is read among the last.
        if (!parsed[i]) by_size.emplace_back(files[i].second ? files[i].second->bytes : 0, i);
    }
    // Files of 10, 900 and 40 bytes are read in the order 1, 2, 0 of their places in `files`.
    std::ranges::stable_sort(by_size, std::greater{},
                             &std::pair<std::uintmax_t, std::size_t>::first);
    spread_over_pool(by_size.size(), [&](std::size_t at) {
        // `at` is a place in the size order, `i` the file's place in `files` and `parsed`.
        const std::size_t i = by_size[at].second;
        const fs::path& file = files[i].first;
        // The result has two layers: an error means that the file could not be read, an empty
        // record that `parse` refused its text. Only the first is logged here, since the parsers
        // log their own refusals.
        auto read = with_map_file_text(file, [&](std::string_view text) { return parse(i, text); });
        if (!read) {
            logging::warn(kLog, "failed to read local map file {}: {}", file.string(),
                          read.error().short_text());
            return;
        }
        if (*read) parsed[i] = std::move(**read);
    });
    std::vector<Record> records;
    records.reserve(files.size());
    for (std::optional<Record>& record : parsed) {
        if (record) records.push_back(std::move(*record));
    }
    return records;
}

} // namespace

fs::path local_store_dir(const fs::path& server_dir) { return server_dir / kLocalStoreFolder; }

Result<fs::path> local_store_dir(const fs::path& home, std::string_view server_name) {
    // A server name that `safe_join` refuses gives its error instead of a path.
    auto server = tarvex_platform::files::safe_join(home, server_name);
    if (!server) return std::unexpected(std::move(server.error()));
    return local_store_dir(*server);
}

fs::path local_areas_dir(const fs::path& store) { return store / kLocalAreasFolder; }

fs::path local_atlases_dir(const fs::path& store) { return store / kLocalAtlasesFolder; }

fs::path local_area_file(const fs::path& store, const map::AreaId& area) {
    return id_file(local_areas_dir(store), area);
}

fs::path local_atlas_file(const fs::path& store, const map::AtlasId& atlas) {
    return id_file(local_atlases_dir(store), atlas);
}

// Compares from the last dot on and ignores the case of ASCII letters: `Map.JSON` passes,
// `a.json.bak` does not, and neither does a file named just `.json`, whose only dot comes first.
bool has_json_extension(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    if (extension.size() != kJsonExtension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kJsonExtension[i]) return false;
    }
    return true;
}

Result<map::Area> read_area_header(std::string_view text) {
    // A large file's rooms are checked in parts at once; anything amiss is read again whole,
    // so the answer is the one pass's.
    if (const std::optional<std::string> rest = area_text_with_rooms_checked(text)) {
        if (auto header = read_area_header_in_one_pass(*rest)) return header;
    }
    return read_area_header_in_one_pass(text);
}

Result<map::Area> read_area_header_in_one_pass(std::string_view text) {
    json::Reader reader(text);
    if (auto begin = reader.begin_object(); !begin) return std::unexpected(begin.error());
    // One bit per content member, used at once to refuse a repeated one and, after the loop, to
    // find a required one that is absent.
    std::bitset<kContentMembers.size()> seen;
    std::vector<json::Member> area_members;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        // An empty key marks the end of the object.
        if (!*key) break;
        if (const std::optional<std::size_t> content = content_member(**key)) {
            if (seen[*content]) {
                return std::unexpected(reader.error(json::duplicate_field_message(**key)));
            }
            seen.set(*content);
            if (auto skipped = reader.skip_value(); !skipped)
                return std::unexpected(skipped.error());
        } else if (is_area_member(**key)) {
            // Collected in the order of the text, repeats included, and left for `read_members` to
            // judge. Members that are neither content nor header are skipped further down, but
            // their syntax still has to be right.
            json::Member& member = area_members.emplace_back();
            member.name = **key;
            if (auto read = json::read_value(reader, member.value); !read) {
                return std::unexpected(read.error());
            }
        } else if (auto skipped = reader.skip_value(); !skipped) {
            return std::unexpected(skipped.error());
        }
    }
    // Comes before the check for required members, so text that goes on wrongly after the object
    // is reported as such first.
    if (auto end = reader.finish(); !end) return std::unexpected(end.error());
    // A document without `labels` is refused even when its header is complete, while one without
    // `content_hash` passes.
    for (std::size_t i = 0; i < kRequiredContentMembers; ++i) {
        if (!seen[i])
            return std::unexpected(reader.error(json::missing_field_message(kContentMembers[i])));
    }
    map::Area area;
    if (auto read = map::MapCodec<map::Area>::read_members(area_members, area); !read) {
        return std::unexpected(reader.error(read.error().message()));
    }
    return area;
}

// Uses the overloads that report through `error`, so a file that vanishes gives no stamp instead
// of an exception. A stamp has both parts or is not given at all.
std::optional<FileStamp> file_stamp(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(file, error);
    if (error) return std::nullopt;
    const fs::file_time_type changed = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return FileStamp{.bytes = bytes, .changed = changed};
}

LocalStoreScan local_store_scan(const fs::path& areas_dir, const fs::path& atlases_dir,
                                const ReadAreaFiles& known) {
    LocalStoreScan scan;
    const auto files = json_files(areas_dir);
    using Read = std::pair<fs::path, ReadAreaFile>;
    const auto take = [&](std::size_t i) -> std::optional<Read> {
        const auto& [file, stamp] = files[i];
        const auto found = known.find(file);
        // Size and time must both match. A file that still has 2000 bytes but a later time is
        // parsed again, and so is one that could not be stamped.
        if (!stamp || found == known.end() || found->second.stamp != *stamp) return std::nullopt;
        return Read{file, found->second};
    };
    const auto parse = [&](std::size_t i, std::string_view text) -> std::optional<Read> {
        const auto& [file, stamp] = files[i];
        auto area = read_area_header(text);
        if (!area) {
            logging::warn(kLog, "skipping unreadable local map file {}", file.string());
            return std::nullopt;
        }
        // A file whose stamp could not be told is read again by the next scan.
        const FileStamp read_at = stamp.value_or(FileStamp{.bytes = text.size()});
        return Read{file, ReadAreaFile{.stamp = read_at, .header = std::move(*area)}};
    };
    for (auto& [file, read] : parse_json_files<Read>(files, parse, take)) {
        // Headers and sizes are kept by the id inside the file, stamps by its path. When two files
        // carry the same id, the later in name order is the one listed, while both stay known and
        // need no second parse until they change.
        const map::AreaId id = read.header.id;
        scan.area_file_sizes.insert_or_assign(id, read.stamp.bytes);
        // Copied, because the whole record is moved into `area_files` next.
        scan.areas.insert_or_assign(id, read.header);
        scan.area_files.insert_or_assign(std::move(file), std::move(read));
    }
    scan.atlases = local_atlas_scan(atlases_dir);
    return scan;
}

AtlasRecords local_atlas_scan(const fs::path& atlases_dir) {
    const auto files = json_files(atlases_dir);
    const auto parse = [&](std::size_t i, std::string_view text) -> std::optional<map::Atlas> {
        auto atlas = map::map_from_text<map::Atlas>(text);
        if (atlas) return std::move(*atlas);
        logging::warn(kLog, "skipping unreadable local map file {}", files[i].first.string());
        return std::nullopt;
    };
    // Gives no record for any file, so every atlas file is read at each scan; no stamps are kept
    // for atlases.
    const auto read_all = [](std::size_t) { return std::optional<map::Atlas>(); };
    AtlasRecords atlases;
    for (map::Atlas& atlas : parse_json_files<map::Atlas>(files, parse, read_all)) {
        // Of two files with the same id, the later in name order wins.
        const map::AtlasId id = atlas.id;
        atlases.insert_or_assign(id, std::move(atlas));
    }
    return atlases;
}

std::vector<NamedAreaFile> local_area_files(const fs::path& areas_dir) {
    std::vector<NamedAreaFile> named;
    auto entries = tarvex_platform::files::list_folder(areas_dir);
    if (!entries) return named;
    for (const tarvex_platform::files::FolderEntry& entry : *entries) {
        const std::string name = entry.path.filename().string();
        // Stricter than `has_json_extension`: the extension must be in lower case, as `id_file`
        // writes it.
        if (!name.ends_with(kJsonExtension)) continue;
        auto id = tarvex_platform::uuid::parse_uuid(
            std::string_view(name).substr(0, name.size() - kJsonExtension.size()));
        // Only the name the tier writes leads from the id to the file.
        if (!id || id_file(areas_dir, *id) != entry.path) continue;
        const std::optional<FileStamp> stamp = file_stamp(entry.path);
        // A file that went away after the folder was listed is left out.
        if (!stamp) continue;
        named.push_back({.id = *id, .bytes = stamp->bytes});
    }
    return named;
}

} // namespace tarvex_maps::storage
