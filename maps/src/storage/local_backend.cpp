/*
 * Runs the store's file work as jobs on the blocking pool and keeps the cached headers, sizes and
 * stamps in step with it. A writing job holds the lock of the store folder from its first file
 * access to its last; the caches have two mutexes of their own, which are never held across an
 * await. Content edits, renames and moves between atlases all go through `edit_documents`, and new
 * areas through `import_area`. The caches change only after a write has succeeded, so a failed
 * write leaves them as they were. Listings rescan first, whereas most writes just make sure that
 * the first scan is done.
 */
#include "storage/local_backend.hpp"

#include "date_time/utc_time.hpp"
#include "files/path_lock.hpp"
#include "logging/log.hpp"
#include "storage/area_file.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

namespace fs = std::filesystem;
using tarvex_platform::files::lock_path;

constexpr tarvex_platform::logging::Target kLog{"tarvex_maps::storage::local"};

// The path comes from the id inside the document, so a caller cannot pair a document with another
// area's file.
CloudResult<void> write_document(const fs::path& store, const map::AreaWithDetails& document) {
    return write_area_file(document, local_areas_dir(store),
                           local_area_file(store, document.area.id));
}

// What tells a file's version: a write replaces the file, so it gets a new inode; a change in
// place moves its time.
struct FileVersion {
    // Inode numbers are unique only within one device, so the two are compared together.
    dev_t device = 0;
    ino_t inode = 0;
    off_t bytes = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// Gives none when the file cannot be examined, for instance because it is gone.
std::optional<FileVersion> file_version(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                       status.st_mtim.tv_nsec};
}

// The document the last edit of a big area wrote, and the version of the file it wrote: the
// next edit of that file takes it instead of reading and parsing the file again, while the file
// is still that version. A burst of queued edits of a big area then reads its file once. One
// for the process, so at most one area's content is held.
struct KeptDocument {
    fs::path file;
    FileVersion version;
    map::AreaWithDetails document;
};

// Smaller areas read quickly enough.
constexpr std::size_t kKeptFromRooms = 8192;

// Guards `kept_document` for the length of a check or a swap; the file is examined outside it, so
// edits of other stores wait only briefly.
std::mutex kept_mutex;
std::optional<KeptDocument> kept_document;

// The kept document of `file` when the file is still the version written with it; whatever is
// kept for the file is let go either way. Called under the store's lock.
std::optional<map::AreaWithDetails> take_kept(const fs::path& file) {
    std::optional<KeptDocument> kept;
    {
        const std::lock_guard lock(kept_mutex);
        // A document kept for another file stays where it is.
        if (!kept_document || kept_document->file != file) return std::nullopt;
        kept.swap(kept_document);
    }
    // A deleted file has no version, which differs from any kept one, so a deleted area is not
    // brought back from memory.
    if (file_version(file) != kept->version) return std::nullopt;
    return std::move(kept->document);
}

// Keeps `document`, just written to `file`, for the next edit. Called under the store's lock.
void keep_written(const fs::path& file, map::AreaWithDetails document) {
    // An area of 8191 rooms is not kept and one of 8192 is. A small area leaves the document kept
    // for another file in place.
    if (document.rooms.size() < kKeptFromRooms) return;
    const std::optional<FileVersion> version = file_version(file);
    if (!version) return;
    // Declared before the lock and therefore destroyed after it: the document swapped out, which
    // may be large, is freed when the mutex is already released.
    std::optional<KeptDocument> replaced = KeptDocument{file, *version, std::move(document)};
    const std::lock_guard lock(kept_mutex);
    kept_document.swap(replaced);
}

} // namespace

LocalBackend::LocalBackend(fs::path store_dir) : dir_(std::move(store_dir)) {}

void LocalBackend::replace_caches(LocalStoreScan scan) {
    {
        // The three area maps change under one lock, so that headers, sizes and stamps come from
        // the same scan.
        const std::unique_lock lock(areas_mutex_);
        areas_ = std::move(scan.areas);
        area_file_sizes_ = std::move(scan.area_file_sizes);
        area_files_ = std::move(scan.area_files);
    }
    const std::unique_lock lock(atlases_mutex_);
    atlases_ = std::move(scan.atlases);
}

void LocalBackend::cache_area(map::Area header) {
    const std::unique_lock lock(areas_mutex_);
    // Taken before the header is moved from in the insertion.
    const map::AreaId id = header.id;
    areas_.insert_or_assign(id, std::move(header));
}

// A write that keeps the file's size and falls within the same tick of the file time would leave
// its stamp equal. Dropping the entry makes the next scan parse the file whatever the stamp says.
void LocalBackend::forget_area_file(const map::AreaId& area) {
    const std::unique_lock lock(areas_mutex_);
    area_files_.erase(local_area_file(dir_, area));
}

// Returns a copy, so that a scan can compare stamps for as long as it takes without holding the
// mutex.
ReadAreaFiles LocalBackend::read_area_files() const {
    const std::shared_lock lock(areas_mutex_);
    return area_files_;
}

void LocalBackend::cache_atlas(map::Atlas atlas) {
    const std::unique_lock lock(atlases_mutex_);
    const map::AtlasId id = atlas.id;
    atlases_.insert_or_assign(id, std::move(atlas));
}

boost::asio::awaitable<void> LocalBackend::ensure_loaded() {
    // Pairs with the release store made after the caches are filled: a caller that sees true here
    // also sees the result of that scan.
    if (loaded_.load(std::memory_order_acquire)) co_return;
    // Concurrent first callers queue on the mutex; the first scans, the others find it done.
    // A scan cannot fail; a job that did leaves the caches empty, as an empty store would.
    auto job = [this]() -> CloudResult<void> {
        const std::lock_guard lock(load_mutex_);
        if (loaded_.load(std::memory_order_acquire)) return {};
        replace_caches(
            local_store_scan(local_areas_dir(dir_), local_atlases_dir(dir_), read_area_files()));
        // Set last; set before the caches are filled, it would let other callers go on with empty
        // ones.
        loaded_.store(true, std::memory_order_release);
        return {};
    };
    static_cast<void>(co_await run_blocking(std::move(job)));
}

boost::asio::awaitable<void> LocalBackend::refresh() {
    // The job works on copies of the folder path and of the known files, and the caches are
    // replaced only when it has come back. Readers can use the old caches during the scan.
    auto job = [store = dir_, known = read_area_files()]() -> CloudResult<LocalStoreScan> {
        return local_store_scan(local_areas_dir(store), local_atlases_dir(store), known);
    };
    auto scanned = co_await run_blocking(std::move(job));
    if (!scanned) {
        tarvex_platform::logging::warn(kLog, "local map store scan failed: {}",
                                       cloud_api::cloud_error_text(scanned.error()));
        // The failure is not passed on: the callers answer from what the caches held before.
        co_return;
    }
    replace_caches(std::move(*scanned));
    // A rescan also counts as the first scan, so a later `ensure_loaded` has nothing left to do.
    loaded_.store(true, std::memory_order_release);
}

boost::asio::awaitable<std::vector<CloudResult<void>>>
LocalBackend::edit_documents(map::AreaId area, std::vector<DocumentEdit> edits) {
    // Waiting here means that no first scan is still under way that could put an older header over
    // the one cached at the end.
    co_await ensure_loaded();
    struct Edited {
        std::vector<CloudResult<void>> outcomes;
        // Set only when the file was written. It stays empty when no edit succeeded or the write
        // failed, and the caches are then left alone.
        std::optional<map::Area> saved;
    };
    // Counted before the edits are moved into the job, since a failed job needs one outcome for
    // each of them.
    const std::size_t count = edits.size();
    auto job = [store = dir_, area, edits = std::move(edits)]() mutable -> CloudResult<Edited> {
        // Covers reading, editing and writing together. If two edits could both read `rev` 5, both
        // would write 6 and the later file would lose the earlier change.
        const auto lock = lock_path(store);
        const fs::path file = local_area_file(store, area);
        // The document is taken out of the keeper rather than shared with it. When the write
        // fails, the changed copy is dropped here and the next edit reads the file again.
        std::optional<map::AreaWithDetails> written_before = take_kept(file);
        CloudResult<map::AreaWithDetails> document =
            written_before ? CloudResult<map::AreaWithDetails>(std::move(*written_before))
                           : read_area_file(file, area);
        if (!document) return std::unexpected(std::move(document.error()));
        Edited edited;
        edited.outcomes.reserve(edits.size());
        std::int64_t kept = 0;
        for (DocumentEdit& edit : edits) {
            auto& outcome = edited.outcomes.emplace_back(edit(*document));
            if (outcome) ++kept;
        }
        // Failed edits changed nothing, so the file is not rewritten and its time does not move.
        if (kept == 0) return edited;
        // Raised once for the whole batch before the write: with `rev` at 7 and four edits of
        // which one fails, the file gets 10.
        document->area.rev += kept;
        if (auto written = write_document(store, *document); !written) {
            for (CloudResult<void>& outcome : edited.outcomes) {
                // Only the edits that had succeeded take on the write error; one that failed by
                // itself keeps its own reason.
                if (outcome) outcome = std::unexpected(written.error());
            }
            return edited;
        }
        // Copied before the document is moved away to be kept for the next edit.
        edited.saved = document->area;
        keep_written(file, std::move(*document));
        return edited;
    };
    auto edited = co_await run_blocking(std::move(job));
    // A job that fails as a whole, as when the area cannot be read, ran no edit, so each edit is
    // answered with the same error.
    if (!edited) co_return std::vector<CloudResult<void>>(count, std::unexpected(edited.error()));
    if (edited->saved) {
        forget_area_file(area);
        cache_area(std::move(*edited->saved));
    }
    co_return std::move(edited->outcomes);
}

MapBackend::Task<map::Area> LocalBackend::create_area(map::NewArea request) {
    map::AreaWithDetails document;
    document.area.id = tarvex_platform::uuid::random_uuid_v4();
    document.area.atlas_id = request.atlas_id;
    document.area.name = std::move(request.name);
    document.area.created_at = tarvex_platform::date_time::utc_now();
    document.area.rev = 1;
    document.area.access = map::AreaAccess{true, true, true, true, true, true};
    // Copied here because the document itself is moved into `import_area`, which writes the file
    // and caches the header.
    map::Area created = document.area;
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto stored = co_await import_area(std::move(document));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return created;
}

MapBackend::Task<std::vector<map::Area>> LocalBackend::list_areas() {
    co_await refresh();
    std::vector<map::Area> listed;
    const std::shared_lock lock(areas_mutex_);
    listed.reserve(areas_.size());
    for (const auto& [id, area] : areas_)
        listed.push_back(area);
    co_return listed;
}

// Takes no store lock: writes replace the file whole, so a read gets the content from before or
// after a write, never a mixture.
MapBackend::Task<map::AreaWithDetails> LocalBackend::get_area(map::AreaId area) {
    const fs::path file = local_area_file(dir_, area);
    struct Read {
        map::AreaWithDetails document;
        std::optional<FileStamp> stamp;
    };
    // Stamped before it is read: a file replaced meanwhile shows changed to the next scan.
    auto job = [file, area]() -> CloudResult<Read> {
        std::optional<FileStamp> stamp = file_stamp(file);
        auto document = read_area_file(file, area);
        if (!document) return std::unexpected(std::move(document.error()));
        return Read{std::move(*document), stamp};
    };
    auto read = co_await run_blocking(std::move(job));
    if (!read) co_return std::unexpected(std::move(read.error()));
    // Without a stamp the document is still answered, but nothing is noted and the next scan
    // judges the file for itself. The listing's headers are not touched here; the next scan brings
    // this one in if the stamp still fits.
    if (read->stamp) {
        const std::unique_lock lock(areas_mutex_);
        area_file_sizes_.insert_or_assign(area, read->stamp->bytes);
        area_files_.insert_or_assign(
            file, ReadAreaFile{.stamp = *read->stamp, .header = read->document.area});
    }
    co_return std::move(read->document);
}

MapBackend::Task<TierIds> LocalBackend::list_ids() {
    struct Listed {
        std::vector<NamedAreaFile> areas;
        AtlasRecords atlases;
    };
    auto job = [store = dir_]() -> CloudResult<Listed> {
        return Listed{local_area_files(local_areas_dir(store)),
                      local_atlas_scan(local_atlases_dir(store))};
    };
    auto listed = co_await run_blocking(std::move(job));
    if (!listed) co_return std::unexpected(std::move(listed.error()));
    TierIds ids;
    {
        // The sizes are noted even though no file was opened, so `area_read_cost` can answer for
        // areas that have not been scanned yet.
        const std::unique_lock lock(areas_mutex_);
        for (const NamedAreaFile& file : listed->areas) {
            area_file_sizes_.insert_or_assign(file.id, file.bytes);
            ids.areas.push_back(file.id);
        }
    }
    const std::unique_lock lock(atlases_mutex_);
    // The ids are gathered before the records are moved into the cache.
    for (const auto& [id, atlas] : listed->atlases)
        ids.atlases.push_back(id);
    atlases_ = std::move(listed->atlases);
    co_return ids;
}

std::uint64_t LocalBackend::area_read_cost(const map::AreaId& area) const {
    const std::shared_lock lock(areas_mutex_);
    const auto found = area_file_sizes_.find(area);
    // Zero means that no size is known, not that the file is empty.
    return found == area_file_sizes_.end() ? 0 : found->second;
}

MapBackend::Task<void> LocalBackend::import_area(map::AreaWithDetails area) {
    co_await ensure_loaded();
    // Copied out before the document is moved into the job, for the cache update after the write.
    map::Area header = area.area;
    auto job = [store = dir_, document = std::move(area)]() {
        const auto lock = lock_path(store);
        return write_document(store, document);
    };
    auto stored = co_await run_blocking(std::move(job));
    if (!stored) co_return stored;
    // The old stamp goes before the new header comes in, as the file it described has been
    // replaced.
    forget_area_file(header.id);
    cache_area(std::move(header));
    co_return stored;
}

MapBackend::Task<void> LocalBackend::update_area(map::AreaId area, std::optional<std::string> name,
                                                 map::AtlasChange atlas) {
    // The atlas change has three outcomes: filing in sets the id, taking out clears it, and any
    // other alternative leaves it as it is, so a plain rename keeps the area in its atlas. The
    // edit cannot fail by itself; only reading or writing the file can.
    DocumentEdit edit = [name, atlas](map::AreaWithDetails& document) {
        if (name) document.area.name = *name;
        if (const auto* into = std::get_if<map::AtlasChange::FileInto>(&atlas.change)) {
            document.area.atlas_id = into->atlas_id;
        } else if (std::holds_alternative<map::AtlasChange::TakeOut>(atlas.change)) {
            document.area.atlas_id.reset();
        }
        return CloudResult<void>();
    };
    co_return co_await edit_document(area, std::move(edit));
}

MapBackend::Task<void> LocalBackend::delete_area(map::AreaId area) {
    co_await ensure_loaded();
    auto job = [store = dir_, area]() {
        // Deleting waits for an edit under way on this store, and an edit that comes after finds
        // no file to read.
        const auto lock = lock_path(store);
        return remove_map_file(local_area_file(store, area));
    };
    auto removed = co_await run_blocking(std::move(job));
    // When the file could not be removed, the area stays in the caches and goes on being listed.
    if (!removed) co_return removed;
    forget_area_file(area);
    const std::unique_lock lock(areas_mutex_);
    areas_.erase(area);
    co_return removed;
}

MapBackend::Task<std::vector<map::AtlasListItem>> LocalBackend::list_atlases() {
    co_await refresh();
    std::vector<map::AtlasListItem> listed;
    {
        // The one place where both cache mutexes are held together, areas first. Code that needs
        // both should take them in this order, so that two tasks cannot block each other.
        const std::shared_lock areas_lock(areas_mutex_);
        const std::shared_lock atlases_lock(atlases_mutex_);
        listed.reserve(atlases_.size());
        for (const auto& [id, atlas] : atlases_) {
            // Walks all the areas once per atlas: 3 atlases and 200 areas make 600 comparisons. An
            // area without an atlas, or filed in one the store has no record of, is counted
            // nowhere.
            const auto filed = std::ranges::count_if(
                areas_, [&](const auto& entry) { return entry.second.atlas_id == id; });
            listed.push_back({.id = atlas.id,
                              .name = atlas.name,
                              .created_at = atlas.created_at,
                              .area_count = static_cast<std::int64_t>(filed),
                              .is_owner = true,
                              .can_admin = true,
                              .owner_nickname = std::nullopt});
        }
    }
    // Stable, so atlases of the same name keep the order in which the cache gave them.
    std::ranges::stable_sort(listed, {}, &map::AtlasListItem::name);
    co_return listed;
}

std::optional<std::string> LocalBackend::atlas_name(const map::AtlasId& atlas) const {
    const std::shared_lock lock(atlases_mutex_);
    const auto found = atlases_.find(atlas);
    if (found == atlases_.end()) return std::nullopt;
    return found->second.name;
}

MapBackend::Task<void> LocalBackend::save_atlas(map::Atlas atlas) {
    // The job gets its own copy, because the record is needed again for the cache once the file is
    // written.
    auto job = [store = dir_, atlas]() {
        const auto lock = lock_path(store);
        return write_atlas_file(atlas, local_atlases_dir(store), local_atlas_file(store, atlas.id));
    };
    auto stored = co_await run_blocking(std::move(job));
    if (stored) cache_atlas(std::move(atlas));
    co_return stored;
}

MapBackend::Task<map::Atlas> LocalBackend::create_atlas(std::string name) {
    co_await ensure_loaded();
    map::Atlas atlas{.id = tarvex_platform::uuid::random_uuid_v4(),
                     .user_id = std::nullopt,
                     .name = std::move(name),
                     .created_at = tarvex_platform::date_time::utc_now()};
    // Passes a copy, which leaves `atlas` whole for the answer.
    auto stored = co_await save_atlas(atlas);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return atlas;
}

MapBackend::Task<map::Atlas> LocalBackend::rename_atlas(map::AtlasId atlas, std::string name) {
    // A rescan rather than `ensure_loaded`, so that an atlas added or changed by other means is
    // found, and its current fields are the ones written back.
    co_await refresh();
    std::optional<map::Atlas> renamed;
    {
        const std::shared_lock lock(atlases_mutex_);
        if (const auto found = atlases_.find(atlas); found != atlases_.end()) {
            renamed = found->second;
        }
    }
    if (!renamed) co_return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    // Changes the copy only; the cached record keeps the old name until `save_atlas` has written
    // the new one.
    renamed->name = std::move(name);
    auto stored = co_await save_atlas(*renamed);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return std::move(*renamed);
}

MapBackend::Task<void> LocalBackend::delete_atlas(map::AtlasId atlas) {
    co_await refresh();
    // The ids are collected first and the lock released, because each `update_area` ends by taking
    // the same mutex exclusively and would wait forever on a lock held by this loop.
    std::vector<map::AreaId> filed;
    {
        const std::shared_lock lock(areas_mutex_);
        for (const auto& [id, area] : areas_) {
            if (area.atlas_id == atlas) filed.push_back(id);
        }
    }
    for (const map::AreaId& area : filed) {
        // If the second of three areas fails, the first is already out, the other two are still
        // filed and the atlas file remains. Calling again goes on with those two.
        auto taken_out = co_await update_area(area, std::nullopt, {map::AtlasChange::TakeOut{}});
        if (!taken_out) co_return taken_out;
    }
    // The atlas file goes last, so a failure on the way leaves no area filed in an atlas whose
    // file this call has removed.
    auto job = [store = dir_, atlas]() {
        const auto lock = lock_path(store);
        return remove_map_file(local_atlas_file(store, atlas));
    };
    auto removed = co_await run_blocking(std::move(job));
    if (!removed) co_return removed;
    const std::unique_lock lock(atlases_mutex_);
    atlases_.erase(atlas);
    co_return removed;
}

} // namespace tarvex_maps::storage
