/*
 * Pairs the mapper's current snapshot with a copy of the backend's store sets and sends both to
 * readers through a watch channel. The copy is kept and shared by announcements until the
 * backend's version moves on. Cell read, serial and send happen under one lock, so serials follow
 * the order of the snapshots.
 */
#include "mapper/published_snapshot.hpp"

#include "storage/map_backend.hpp"

#include <utility>

namespace tarvex_maps::mapper {
namespace {

using tarvex_platform::channel::make_watch;

// The version first, then the sets: a change between the two shows as a newer version at the
// next announcement, which copies them again.
SharedMapStores read_stores(const storage::MapBackend& backend, std::uint64_t& version) {
    version = backend.store_ids_version();
    return std::make_shared<const MapStores>(
        MapStores{.cloud_areas = backend.cloud_area_ids(),
                  .cloud_atlases = backend.cloud_atlas_ids(),
                  .session_areas = backend.session_area_ids()});
}

} // namespace

const MapStores& stores_of(const PublishedSnapshot& published) {
    // Static, so the returned reference outlives the call.
    static const MapStores kNone;
    return published.stores ? *published.stores : kNone;
}

// The members' declared order matters: `read_stores` writes `stores_version_` while `stores_` is
// being made, so the version has to be initialised before it, and `sender_` needs `stores_` ready
// for announcement 0.
SnapshotAnnouncer::SnapshotAnnouncer(model::SharedSnapshot initial,
                                     const storage::MapBackend& backend)
    : stores_(read_stores(backend, stores_version_)),
      sender_(make_watch(PublishedSnapshot{std::move(initial), 0, stores_}).first),
      reader_(sender_.subscribe()) {}

void SnapshotAnnouncer::refresh_stores(const storage::MapBackend& backend) {
    if (backend.store_ids_version() != stores_version_) {
        stores_ = read_stores(backend, stores_version_);
    }
}

void SnapshotAnnouncer::send_locked(const std::atomic<model::SharedSnapshot>& cell) {
    sender_.send(PublishedSnapshot{cell.load(), ++serial_, stores_});
}

void SnapshotAnnouncer::announce(const std::atomic<model::SharedSnapshot>& cell,
                                 const storage::MapBackend& backend) {
    const std::lock_guard lock(mutex_);
    refresh_stores(backend);
    send_locked(cell);
}

void SnapshotAnnouncer::announce_if_stores_changed(const std::atomic<model::SharedSnapshot>& cell,
                                                   const storage::MapBackend& backend) {
    const std::lock_guard lock(mutex_);
    // Returning here uses up no serial and wakes nobody.
    if (backend.store_ids_version() == stores_version_) return;
    refresh_stores(backend);
    send_locked(cell);
}

PublishedSnapshot SnapshotAnnouncer::last() const { return reader_.value(); }

tarvex_platform::channel::WatchReceiver<PublishedSnapshot> SnapshotAnnouncer::changes() const {
    return sender_.subscribe();
}

} // namespace tarvex_maps::mapper
