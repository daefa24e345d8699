/*
 * Answers area reads from memory, then from the signed-in user's cache folder, then from the
 * wrapped cloud backend, and sends changes to that backend, forgetting the area once a change is
 * accepted. Listings and fetches fill an index of expected versions; a record in memory or on disk
 * serves only if it matches its index entry. A read takes a stamp (epoch and area generation)
 * before it suspends and may store its result only while the stamp still holds. Code that drops
 * state therefore raises the epoch or generation before it erases. Where locks nest,
 * `stamp_mutex_` is taken first and the map locks after it.
 */
#include "storage/cached/cached_backend.hpp"

#include "logging/log.hpp"
#include "storage/blocking_job.hpp"
#include "uuid/uuid.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tarvex_maps::storage::cached {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace logging = tarvex_platform::logging;
using tarvex_cloud::cloud_api::cloud_error_text;
using tarvex_cloud::cloud_api::CloudResult;

constexpr logging::Target kLog{"tarvex_maps::storage::cached"};

std::string id_text(const map::AreaId& area) { return tarvex_platform::uuid::format_uuid(area); }

// The blocking jobs are made outside the coroutines: g++ 12 mishandles init-captures that
// copy from a coroutine's frame.
auto read_job(fs::path file, map::AreaId area, CacheVersion version) {
    // The job owns copies of its inputs because it runs on the blocking pool, apart from the
    // caller's locals.
    return [file = std::move(file), area, version = std::move(version)] {
        return read_cache_file(file, area, version);
    };
}

auto write_job(fs::path folder, fs::path file, SharedAreaRead record) {
    // Only the shared pointer is captured, so the record is not copied and stays alive until the
    // write is done, even if memory drops it meanwhile.
    return [folder = std::move(folder), file = std::move(file), record = std::move(record)] {
        return write_cache_file(folder, file, *record);
    };
}

auto remove_files_job(fs::path folder, std::vector<std::string> prefixes,
                      std::optional<std::string> spared) {
    return [folder = std::move(folder), prefixes = std::move(prefixes),
            spared = std::move(spared)] { return remove_cache_files(folder, prefixes, spared); };
}

auto remove_file_job(fs::path file) {
    return [file = std::move(file)] { return remove_cache_file(file); };
}

// Rooms hold most of a big area's allocations: copied a slice at a time, on the blocking
// pool's free workers too, a read from memory does not wait on one thread copying them all.
constexpr std::size_t kRoomSlice = 1024;

// Gives the caller a record of its own, since the shared one is const and may be in use by other
// readers. Up to 1024 rooms are copied in one go; above that the rooms vector is created at full
// size first, so that each slice can assign into its own range without the vector growing.
map::AreaWithDetails copy_of(const map::AreaWithDetails& area) {
    if (area.rooms.size() <= kRoomSlice) return area;
    map::AreaWithDetails copy{.area = area.area,
                              .content_hash = area.content_hash,
                              .properties = area.properties,
                              .rooms = std::vector<map::RoomWithDetails>(area.rooms.size()),
                              .labels = area.labels,
                              .shapes = area.shapes,
                              .linked_areas = area.linked_areas};
    // Rounds up, so a partial last slice counts: 2500 rooms give (2500 + 1023) / 1024 = 3 slices,
    // covering 0 to 1024, 1024 to 2048 and 2048 to 2500.
    const std::size_t slices = (area.rooms.size() + kRoomSlice - 1) / kRoomSlice;
    // The lambda refers to `area` and `copy` by reference, so this relies on every slice being
    // finished when the call returns. The ranges do not overlap, which is why the slices need no
    // lock.
    spread_over_pool(slices, [&](std::size_t slice) {
        const std::size_t first = slice * kRoomSlice;
        const std::size_t last = std::min(first + kRoomSlice, area.rooms.size());
        std::copy(area.rooms.begin() + static_cast<std::ptrdiff_t>(first),
                  area.rooms.begin() + static_cast<std::ptrdiff_t>(last),
                  copy.rooms.begin() + static_cast<std::ptrdiff_t>(first));
    });
    return copy;
}

} // namespace

// The generation is read through `inner_`, not the parameter `inner`, which has been moved from by
// then; `inner_` must therefore stay declared before `seen_credential_generation_`. Removing the
// legacy files blocks the constructing thread.
CachedBackend::CachedBackend(std::shared_ptr<map::client::CloudBackend> inner, fs::path cache_dir)
    : inner_(std::move(inner)), cache_dir_(std::move(cache_dir)),
      seen_credential_generation_(inner_->credential().generation()) {
    remove_legacy_cache_files(cache_dir_);
}

std::shared_ptr<map::client::CloudBackend> CachedBackend::cloud_client() const { return inner_; }

// Tells only whether a credential is present; no request is made, so a credential the service
// would refuse still counts.
bool CachedBackend::is_available() const { return inner_->credential().credential() != nullptr; }

bool CachedBackend::is_remote() const { return true; }

std::uint64_t CachedBackend::credential_generation() const {
    return inner_->credential().generation();
}

// None means that no read has recorded a status since the area was last forgotten, left out of a
// listing or cleared by a reset.
std::optional<std::uint8_t> CachedBackend::area_status(const map::AreaId& area) const {
    const std::shared_lock lock(status_mutex_);
    const auto found = statuses_.find(area);
    if (found == statuses_.end()) return std::nullopt;
    return static_cast<std::uint8_t>(found->second);
}

// Runs at the start of area reads and listings, before `learn_user`, which needs the old user gone
// and the new generation noted.
void CachedBackend::check_credential_generation() {
    const std::uint64_t now = inner_->credential().generation();
    // The exchange lets one caller act on a change: if two calls both see the generation go from 4
    // to 5, the first gets 4 back and resets, the second gets 5 and returns.
    if (seen_credential_generation_.exchange(now) == now) return;
    {
        const std::unique_lock lock(user_mutex_);
        current_user_.reset();
    }
    reset_memory_state();
}

// Drops what memory holds about all areas but leaves the files on disk. The area generations stay
// too, since the raised epoch alone makes every earlier stamp stale.
void CachedBackend::reset_memory_state() {
    {
        // The epoch goes up before the maps are cleared. A read that stored its result just before
        // is wiped by the clearing, and one that comes later fails its stamp check; with the order
        // reversed, an old result could land in a map already cleared.
        const std::lock_guard lock(stamp_mutex_);
        ++epoch_;
    }
    {
        const std::unique_lock lock(memory_mutex_);
        memory_.clear();
    }
    {
        const std::unique_lock lock(index_mutex_);
        cache_index_.clear();
    }
    const std::unique_lock lock(status_mutex_);
    statuses_.clear();
}

// Asks who the user is at most once for each credential generation seen. A second caller arriving
// while the first request is under way does not wait for it; it goes on with the user unknown and
// so without the disk.
asio::awaitable<void> CachedBackend::learn_user() {
    {
        const std::shared_lock lock(user_mutex_);
        if (current_user_) co_return;
    }
    // One is added so that generation 0 is recorded as 1 and differs from a plain 0.
    const std::uint64_t asked = seen_credential_generation_.load() + 1;
    if (user_asked_for_.exchange(asked) == asked) co_return;
    // A failure leaves the user unknown: the tier then works from memory and the service only.
    (void)co_await me();
}

// None means the disk is left out of the call, either because the user is unknown or because the
// join refused the folder. Callers take it as a cache miss or skip their file work.
std::optional<fs::path> CachedBackend::user_cache_dir() const {
    std::optional<map::Uuid> user;
    {
        const std::shared_lock lock(user_mutex_);
        user = current_user_;
    }
    if (!user) return std::nullopt;
    auto folder = user_folder(cache_dir_, *user);
    if (!folder) return std::nullopt;
    return std::move(*folder);
}

// Looking the area up also creates its generation entry. That matters to `retain_cached_areas`,
// which raises only the entries it finds: without one, a first read under way could bring back an
// area the listing has just left out.
CachedBackend::Stamp CachedBackend::stamp_of(const map::AreaId& area) {
    const std::lock_guard lock(stamp_mutex_);
    return {.epoch = epoch_, .area = area_generations_[area]};
}

void CachedBackend::raise_generation(const map::AreaId& area) {
    const std::lock_guard lock(stamp_mutex_);
    ++area_generations_[area];
}

std::optional<CacheVersion> CachedBackend::indexed_version(const map::AreaId& area) const {
    const std::shared_lock lock(index_mutex_);
    const auto found = cache_index_.find(area);
    if (found == cache_index_.end()) return std::nullopt;
    return found->second;
}

// Null means a miss, which covers a record of another version: with rev 7 in memory and rev 8 in
// the index, the caller goes on to the file for rev 8. A stale stamp does not turn a hit into a
// miss; it only keeps the status from being written.
SharedAreaRead CachedBackend::memory_hit(const map::AreaId& area, const CacheVersion& version,
                                         Stamp stamp) {
    SharedAreaRead kept;
    {
        const std::shared_lock lock(memory_mutex_);
        const auto found = memory_.find(area);
        if (found == memory_.end()) return nullptr;
        kept = found->second;
    }
    // The copy in memory is never changed, only replaced: compared without the lock.
    if (version_of(kept->area) != version) return nullptr;
    // What forgot the area meanwhile also dropped its status; it stays dropped.
    const std::lock_guard stamp_lock(stamp_mutex_);
    if (stamp.epoch == epoch_ && stamp.area == area_generations_[area]) {
        const std::unique_lock status_lock(status_mutex_);
        statuses_[area] = AreaLoadStatus::Cached;
    }
    return kept;
}

MapBackend::Task<map::AreaWithDetails> CachedBackend::get_area(map::AreaId area) {
    auto read = co_await get_shared_area(area);
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return copy_of(**read);
}

// The order matters: `learn_user` can reset the memory state and raise the epoch, so a stamp taken
// before it would be stale at once and the result would not be kept. The same stamp then follows
// the read through memory, file and fetch, so a change at any point in between is noticed.
MapBackend::Task<SharedAreaRead> CachedBackend::get_shared_area(map::AreaId area) {
    check_credential_generation();
    co_await learn_user();
    const Stamp stamp = stamp_of(area);
    // An area no listing or fetch indexed is fetched, even with a file of it on disk.
    const std::optional<CacheVersion> version = indexed_version(area);
    if (!version) co_return co_await fetch(area, stamp);
    if (SharedAreaRead kept = memory_hit(area, *version, stamp)) co_return kept;
    if (SharedAreaRead read = co_await read_from_file(area, *version, stamp)) co_return read;
    co_return co_await fetch(area, stamp);
}

// Null sends the caller on to `fetch`. That covers an unknown user, a fingerprint unfit for a file
// name, and any failed read, a missing file included, so a bad file costs a request and not the
// call.
asio::awaitable<SharedAreaRead> CachedBackend::read_from_file(map::AreaId area,
                                                              CacheVersion version, Stamp stamp) {
    const std::optional<fs::path> folder = user_cache_dir();
    const std::optional<std::string> name = cache_file_name(area, version);
    if (!folder || !name) co_return nullptr;
    const fs::path file = *folder / *name;
    auto read = co_await run_blocking(read_job(file, area, version));
    if (!read) {
        logging::warn(kLog, "Failed to read cached area {}:{}: {}", id_text(area), version.rev,
                      cloud_error_text(read.error()));
        co_return nullptr;
    }
    auto shared = std::make_shared<const map::AreaWithDetails>(std::move(*read));
    // Time has passed on the pool, so the stamp is checked again, and its lock is held until both
    // maps are written; a forget or reset then falls wholly before or wholly after the store. With
    // a stale stamp the caller still gets the record, but nothing is kept.
    const std::lock_guard stamp_lock(stamp_mutex_);
    if (stamp.epoch == epoch_ && stamp.area == area_generations_[area]) {
        const std::unique_lock lock(memory_mutex_);
        memory_.insert_or_assign(area, shared);
        const std::unique_lock status_lock(status_mutex_);
        statuses_[area] = AreaLoadStatus::Cached;
    }
    co_return shared;
}

// Gets the area from the service, writes its file, then publishes it in memory and the index. The
// file comes first so that the index names a version whose write has already been tried. A failed
// write is only logged, and the caller still gets the area.
MapBackend::Task<SharedAreaRead> CachedBackend::fetch(map::AreaId area, Stamp stamp) {
    auto answer = co_await inner_->get_area(area);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto fetched = std::make_shared<const map::AreaWithDetails>(std::move(*answer));
    const CacheVersion version = version_of(fetched->area);
    const std::optional<fs::path> folder = user_cache_dir();
    const std::optional<std::string> name = cache_file_name(area, version);
    // This early check only spares a write for an area already forgotten. It decides nothing
    // final, because the lock is released before the write; `store_fetched` checks again.
    bool current = false;
    {
        const std::lock_guard lock(stamp_mutex_);
        current = stamp.epoch == epoch_ && stamp.area == area_generations_[area];
    }
    if (current && folder && name) {
        auto written = co_await run_blocking(write_job(*folder, *folder / *name, fetched));
        if (!written) {
            logging::warn(kLog, "Failed to persist area {} to the disk cache: {}", id_text(area),
                          cloud_error_text(written.error()));
        }
    }
    // Older versions are cleared away only after the new one is published. The file just written
    // is spared by name; an area with no usable name has nothing spared, so all its cache files
    // go.
    if (store_fetched(fetched, stamp) && folder) {
        co_await remove_area_cache_files(std::vector<map::AreaId>(1, area), name);
    }
    co_return fetched;
}

// Returns false and stores nothing when the stamp is stale. The index takes the version actually
// fetched, even if a listing had named another, so the next read matches the record in memory.
bool CachedBackend::store_fetched(const SharedAreaRead& area, Stamp stamp) {
    const map::AreaId& id = area->area.id;
    const std::lock_guard stamp_lock(stamp_mutex_);
    if (stamp.epoch != epoch_ || stamp.area != area_generations_[id]) return false;
    {
        const std::unique_lock lock(memory_mutex_);
        memory_.insert_or_assign(id, area);
    }
    {
        const std::unique_lock lock(index_mutex_);
        cache_index_.insert_or_assign(id, version_of(area->area));
    }
    const std::unique_lock lock(status_mutex_);
    statuses_[id] = AreaLoadStatus::Fetched;
    return true;
}

MapBackend::Task<std::vector<map::Area>> CachedBackend::list_areas() {
    check_credential_generation();
    co_await learn_user();
    // Read after `learn_user`, which may raise it, and before the request, so that a reset during
    // the request shows as a difference afterwards.
    std::uint64_t epoch = 0;
    {
        const std::lock_guard lock(stamp_mutex_);
        epoch = epoch_;
    }
    auto listed = co_await inner_->list_areas();
    if (!listed) co_return std::unexpected(std::move(listed.error()));
    {
        const std::lock_guard lock(stamp_mutex_);
        // The listing belongs to a credential or user that is gone.
        if (epoch != epoch_) co_return std::move(*listed);
    }
    AreaSet kept;
    std::vector<std::pair<map::AreaId, CacheVersion>> versions;
    for (const map::Area& area : *listed) {
        kept.insert(area.id);
        versions.emplace_back(area.id, version_of(area));
    }
    co_await retain_cached_areas(std::move(kept));
    index_versions(versions);
    co_return std::move(*listed);
}

// Treats the rows as the full set of areas: one without a row loses its memory entry, index entry
// and files. An empty listing therefore drops everything indexed.
asio::awaitable<void> CachedBackend::apply_sync_listing(std::vector<map::SyncRow> rows) {
    AreaSet kept;
    std::vector<std::pair<map::AreaId, CacheVersion>> versions;
    for (const map::SyncRow& row : rows) {
        kept.insert(row.area_id);
        versions.emplace_back(row.area_id, version_of(row));
    }
    co_await retain_cached_areas(std::move(kept));
    index_versions(versions);
}

// Changes only what is expected. An older record stays in memory until a read finds that its
// version differs and replaces it.
void CachedBackend::index_versions(
    const std::vector<std::pair<map::AreaId, CacheVersion>>& versions) {
    const std::unique_lock lock(index_mutex_);
    for (const auto& [area, version] : versions)
        cache_index_.insert_or_assign(area, version);
}

asio::awaitable<void> CachedBackend::retain_cached_areas(AreaSet kept) {
    // Gathered before the index is pruned, since the index tells which areas may have files. Files
    // of an area absent from the index are not looked for here.
    std::vector<map::AreaId> dropped;
    {
        const std::shared_lock lock(index_mutex_);
        for (const auto& [area, version] : cache_index_) {
            if (!kept.contains(area)) dropped.push_back(area);
        }
    }
    {
        // Reads under way of areas the listing leaves out must not bring them back.
        const std::lock_guard lock(stamp_mutex_);
        for (auto& [area, generation] : area_generations_) {
            if (!kept.contains(area)) ++generation;
        }
    }
    const auto outside = [&](const auto& entry) { return !kept.contains(entry.first); };
    {
        const std::unique_lock lock(memory_mutex_);
        std::erase_if(memory_, outside);
    }
    {
        const std::unique_lock lock(index_mutex_);
        std::erase_if(cache_index_, outside);
    }
    {
        const std::unique_lock lock(status_mutex_);
        std::erase_if(statuses_, outside);
    }
    if (!dropped.empty()) co_await remove_area_cache_files(std::move(dropped), std::nullopt);
}

// Works by name prefix, so it catches files of any version, not just the indexed one. Failure is
// logged and not returned: the files are a cache, and the calling operation has already succeeded
// without them.
asio::awaitable<void> CachedBackend::remove_area_cache_files(std::vector<map::AreaId> areas,
                                                             std::optional<std::string> spared) {
    const std::optional<fs::path> folder = user_cache_dir();
    if (!folder) co_return;
    std::vector<std::string> prefixes;
    prefixes.reserve(areas.size());
    for (const map::AreaId& area : areas)
        prefixes.push_back(cache_file_prefix(area));
    auto removed =
        co_await run_blocking(remove_files_job(*folder, std::move(prefixes), std::move(spared)));
    if (removed) co_return;
    const std::string named =
        areas.size() == 1 ? id_text(areas.front()) : fmt::format("{} areas", areas.size());
    logging::warn(kLog, "Failed to remove cached files for area {}: {}", named,
                  cloud_error_text(removed.error()));
}

// Used after an accepted change. It removes only the file of the indexed version, and no file when
// the area is not indexed; `evict_area` removes every version.
asio::awaitable<void> CachedBackend::forget_cached_area(map::AreaId area) {
    // Raised first, so that a read already under way with the content from before the change
    // cannot store it after the erasing below.
    raise_generation(area);
    {
        const std::unique_lock lock(memory_mutex_);
        memory_.erase(area);
    }
    std::optional<CacheVersion> version;
    {
        const std::unique_lock lock(index_mutex_);
        if (auto found = cache_index_.find(area); found != cache_index_.end()) {
            // The version is taken out before the entry is erased because the file's name is built
            // from it.
            version = std::move(found->second);
            cache_index_.erase(found);
        }
    }
    const std::optional<fs::path> folder = user_cache_dir();
    const std::optional<std::string> name =
        version ? cache_file_name(area, *version) : std::nullopt;
    if (folder && name) {
        auto removed = co_await run_blocking(remove_file_job(*folder / *name));
        if (!removed) {
            logging::warn(kLog, "Failed to remove cached file for area {} rev {}: {}",
                          id_text(area), version->rev, cloud_error_text(removed.error()));
        }
    }
    const std::unique_lock lock(status_mutex_);
    statuses_.erase(area);
}

// Drops the area from memory, index and statuses before it waits for the files, so reads that
// start during the removal already miss and go to the service.
asio::awaitable<void> CachedBackend::evict_area(map::AreaId area) {
    raise_generation(area);
    {
        const std::unique_lock lock(memory_mutex_);
        memory_.erase(area);
    }
    {
        const std::unique_lock lock(index_mutex_);
        cache_index_.erase(area);
    }
    {
        const std::unique_lock lock(status_mutex_);
        statuses_.erase(area);
    }
    co_await remove_area_cache_files(std::vector<map::AreaId>(1, area), std::nullopt);
}

// Passes the rows on without touching the cache; they take effect only through
// `apply_sync_listing`.
MapBackend::Task<std::optional<std::vector<map::SyncRow>>> CachedBackend::sync_rows() {
    check_credential_generation();
    co_await learn_user();
    auto rows = co_await inner_->sync_rows();
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    co_return std::optional<std::vector<map::SyncRow>>(std::move(*rows));
}

// Must not call `learn_user`, which itself calls this.
MapBackend::Task<std::optional<map::Me>> CachedBackend::me() {
    auto user = co_await inner_->me();
    if (!user) co_return std::unexpected(std::move(user.error()));
    bool stored_anew = false;
    {
        const std::unique_lock lock(user_mutex_);
        // The first user learned counts as a change too, because an empty `current_user_` differs
        // from any id. The same user answered again leaves the cache as it is.
        if (current_user_ != user->id) {
            current_user_ = user->id;
            stored_anew = true;
        }
    }
    if (stored_anew) reset_memory_state();
    co_return std::optional<map::Me>(std::move(*user));
}

// Callers await the service while building the argument, so the area is forgotten only after the
// answer has arrived. Forgetting then also makes stale any read that started during the request
// and may carry the old content. A refused change keeps the cache.
template <typename T>
MapBackend::Task<T> CachedBackend::forget_if_accepted(map::AreaId area, CloudResult<T> result) {
    if (result) co_await forget_cached_area(area);
    co_return result;
}

MapBackend::Task<map::Area> CachedBackend::create_area(map::NewArea request) {
    auto created = co_await inner_->create_area(std::move(request.name), request.atlas_id);
    if (!created) co_return created;
    // The id is copied out first because the next call moves `created`, and the order in which
    // arguments are evaluated is not fixed.
    const map::AreaId id = created->id;
    co_return co_await forget_if_accepted(id, std::move(created));
}

MapBackend::Task<void> CachedBackend::update_area(map::AreaId area, std::optional<std::string> name,
                                                  map::AtlasChange atlas) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->update_area(area, std::move(name), std::move(atlas)));
}

MapBackend::Task<void> CachedBackend::delete_area(map::AreaId area) {
    co_return co_await forget_if_accepted(area, co_await inner_->delete_area(area));
}

// The atlas calls go straight to the service and leave cached areas as they are.
MapBackend::Task<std::vector<map::AtlasListItem>> CachedBackend::list_atlases() {
    co_return co_await inner_->list_atlases();
}

MapBackend::Task<map::Atlas> CachedBackend::create_atlas(std::string name) {
    co_return co_await inner_->create_atlas(std::move(name));
}

MapBackend::Task<map::Atlas> CachedBackend::rename_atlas(map::AtlasId atlas, std::string name) {
    co_return co_await inner_->rename_atlas(atlas, std::move(name));
}

MapBackend::Task<void> CachedBackend::delete_atlas(map::AtlasId atlas) {
    co_return co_await inner_->delete_atlas(atlas);
}

MapBackend::Task<void> CachedBackend::set_area_property(map::AreaId area, std::string name,
                                                        std::string value) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->set_area_property(area, std::move(name), std::move(value)));
}

MapBackend::Task<void> CachedBackend::delete_area_property(map::AreaId area, std::string name) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->delete_area_property(area, std::move(name)));
}

// The cache holds whole areas, so a change to one room, exit, label or shape forgets the entire
// area, and the next read fetches it anew.
MapBackend::Task<map::Room> CachedBackend::upsert_room(map::RoomKey room, map::RoomUpdate update) {
    co_return co_await forget_if_accepted(room.area_id,
                                          co_await inner_->upsert_room(room, std::move(update)));
}

MapBackend::Task<void> CachedBackend::delete_room(map::RoomKey room) {
    co_return co_await forget_if_accepted(room.area_id, co_await inner_->delete_room(room));
}

MapBackend::Task<void> CachedBackend::set_room_property(map::RoomKey room, std::string name,
                                                        std::string value) {
    co_return co_await forget_if_accepted(
        room.area_id, co_await inner_->set_room_property(room, std::move(name), std::move(value)));
}

MapBackend::Task<void> CachedBackend::delete_room_property(map::RoomKey room, std::string name) {
    co_return co_await forget_if_accepted(
        room.area_id, co_await inner_->delete_room_property(room, std::move(name)));
}

MapBackend::Task<void> CachedBackend::add_room_tag(map::RoomKey room, std::string tag) {
    co_return co_await forget_if_accepted(room.area_id,
                                          co_await inner_->add_room_tag(room, std::move(tag)));
}

MapBackend::Task<void> CachedBackend::remove_room_tag(map::RoomKey room, std::string tag) {
    co_return co_await forget_if_accepted(room.area_id,
                                          co_await inner_->remove_room_tag(room, std::move(tag)));
}

// Only the area of `from` is forgotten.
MapBackend::Task<map::Exit> CachedBackend::create_exit(map::RoomKey from, map::NewExit exit) {
    co_return co_await forget_if_accepted(from.area_id,
                                          co_await inner_->create_exit(from, std::move(exit)));
}

MapBackend::Task<void> CachedBackend::update_exit(map::AreaId area, map::ExitId exit,
                                                  map::ExitChanges changes) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->update_exit(area, exit, std::move(changes)));
}

MapBackend::Task<void> CachedBackend::delete_exit(map::AreaId area, map::ExitId exit) {
    co_return co_await forget_if_accepted(area, co_await inner_->delete_exit(area, exit));
}

MapBackend::Task<map::Label> CachedBackend::create_label(map::AreaId area, map::NewLabel label) {
    co_return co_await forget_if_accepted(area,
                                          co_await inner_->create_label(area, std::move(label)));
}

MapBackend::Task<void> CachedBackend::update_label(map::AreaId area, map::LabelId label,
                                                   map::LabelUpdate update) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->update_label(area, label, std::move(update)));
}

MapBackend::Task<void> CachedBackend::delete_label(map::AreaId area, map::LabelId label) {
    co_return co_await forget_if_accepted(area, co_await inner_->delete_label(area, label));
}

MapBackend::Task<map::Shape> CachedBackend::create_shape(map::AreaId area, map::NewShape shape) {
    co_return co_await forget_if_accepted(area,
                                          co_await inner_->create_shape(area, std::move(shape)));
}

MapBackend::Task<void> CachedBackend::update_shape(map::AreaId area, map::ShapeId shape,
                                                   map::ShapeUpdate update) {
    co_return co_await forget_if_accepted(
        area, co_await inner_->update_shape(area, shape, std::move(update)));
}

MapBackend::Task<void> CachedBackend::delete_shape(map::AreaId area, map::ShapeId shape) {
    co_return co_await forget_if_accepted(area, co_await inner_->delete_shape(area, shape));
}

} // namespace tarvex_maps::storage::cached
