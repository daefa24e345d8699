#pragma once

#include "channel/watch.hpp"
#include "model/mapper_snapshot.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tarvex_maps::mapper {

/// A snapshot as the mapper announced it, with its place among the announcements: of two, the
/// one with the higher serial holds every publish the other holds.
struct PublishedSnapshot {
    model::SharedSnapshot snapshot;
    std::uint64_t serial = 0;
};

/// Tells readers of each publish of a mapper's snapshot cell, in the cell's order. Writers
/// swap the cell without a lock; only the announcement is serialised, and it reads the cell
/// again under its lock, so a slow writer never announces an older snapshot after a newer one.
class SnapshotAnnouncer {
public:
    explicit SnapshotAnnouncer(model::SharedSnapshot initial);

    /// Announces what `cell` holds now under the next serial, waking every reader.
    void announce(const std::atomic<model::SharedSnapshot>& cell);
    /// The last announcement (serial 0: the snapshot the mapper started with).
    [[nodiscard]] PublishedSnapshot last() const;
    /// A reader that wakes for announcements after this call; several between two of its
    /// waits show as one, the newest.
    [[nodiscard]] tarvex_platform::channel::WatchReceiver<PublishedSnapshot> changes() const;

private:
    std::mutex mutex_;
    std::uint64_t serial_ = 0;
    tarvex_platform::channel::WatchSender<PublishedSnapshot> sender_;
    tarvex_platform::channel::WatchReceiver<PublishedSnapshot> reader_;
};

} // namespace tarvex_maps::mapper
