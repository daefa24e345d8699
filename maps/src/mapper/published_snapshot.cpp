#include "mapper/published_snapshot.hpp"

#include <utility>

namespace tarvex_maps::mapper {
namespace {

using tarvex_platform::channel::make_watch;

} // namespace

SnapshotAnnouncer::SnapshotAnnouncer(model::SharedSnapshot initial)
    : sender_(make_watch(PublishedSnapshot{std::move(initial), 0}).first),
      reader_(sender_.subscribe()) {}

void SnapshotAnnouncer::announce(const std::atomic<model::SharedSnapshot>& cell) {
    const std::lock_guard lock(mutex_);
    sender_.send(PublishedSnapshot{cell.load(), ++serial_});
}

PublishedSnapshot SnapshotAnnouncer::last() const { return reader_.value(); }

tarvex_platform::channel::WatchReceiver<PublishedSnapshot> SnapshotAnnouncer::changes() const {
    return sender_.subscribe();
}

} // namespace tarvex_maps::mapper
