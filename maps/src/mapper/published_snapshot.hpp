#pragma once

#include "channel/watch.hpp"
#include "model/mapper_snapshot.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace tarvex_maps::storage {
class MapBackend;
} // namespace tarvex_maps::storage

namespace tarvex_maps::mapper {

/// Which store holds the maps, as the backend knew it at an announcement: the windows tell
/// cloud maps and session maps apart by it. It may name ids the snapshot lacks (a map not
/// loaded, or one deleted a moment ago).
struct MapStores {
    std::set<tarvex_cloud::map::AreaId> cloud_areas;
    std::set<tarvex_cloud::map::AtlasId> cloud_atlases;
    std::set<tarvex_cloud::map::AreaId> session_areas;
};
using SharedMapStores = std::shared_ptr<const MapStores>;

/// A snapshot as the mapper announced it, with its place among the announcements: of two, the
/// one with the higher serial holds every publish the other holds, and stores as new.
struct PublishedSnapshot {
    model::SharedSnapshot snapshot;
    std::uint64_t serial = 0;
    /// Never null in an announcement; a record made by hand may leave it null (no cloud or
    /// session map).
    SharedMapStores stores;
};

/// The stores of `published`; empty ones when it has none.
[[nodiscard]] const MapStores& stores_of(const PublishedSnapshot& published);

/// Tells readers of each publish of a mapper's snapshot cell, in the cell's order, and of each
/// change of its backend's stores. Writers swap the cell without a lock; only the announcement
/// is serialised, and it reads the cell again under its lock, so a slow writer never announces
/// an older snapshot after a newer one.
class SnapshotAnnouncer {
public:
    SnapshotAnnouncer(model::SharedSnapshot initial, const storage::MapBackend& backend);

    /// Announces what `cell` holds now, with `backend`'s stores, under the next serial, waking
    /// every reader.
    void announce(const std::atomic<model::SharedSnapshot>& cell,
                  const storage::MapBackend& backend);
    /// Announces as `announce` does only when `backend`'s stores changed since the last
    /// announcement: a map moved between stores reaches the readers without a publish.
    void announce_if_stores_changed(const std::atomic<model::SharedSnapshot>& cell,
                                    const storage::MapBackend& backend);
    /// The last announcement (serial 0: the snapshot the mapper started with).
    [[nodiscard]] PublishedSnapshot last() const;
    /// A reader that wakes for announcements after this call; several between two of its
    /// waits show as one, the newest.
    [[nodiscard]] tarvex_platform::channel::WatchReceiver<PublishedSnapshot> changes() const;

private:
    // Copies `backend`'s stores again when they changed since the last copy; under `mutex_`.
    void refresh_stores(const storage::MapBackend& backend);
    void send_locked(const std::atomic<model::SharedSnapshot>& cell);

    std::mutex mutex_;
    std::uint64_t serial_ = 0;
    std::uint64_t stores_version_ = 0;
    SharedMapStores stores_;
    tarvex_platform::channel::WatchSender<PublishedSnapshot> sender_;
    tarvex_platform::channel::WatchReceiver<PublishedSnapshot> reader_;
};

} // namespace tarvex_maps::mapper
