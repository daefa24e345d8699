#pragma once

#include "map/map_enums.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

/// How many sync operations of each area are queued for the mapper's actor and not yet
/// applied. The sync sender raises a count before it queues, the actor lowers it once it has
/// applied one (and the sender when queuing failed); the sync engine leaves an area with a
/// count alone so a refetch never overwrites edits still on their way. Safe from any thread;
/// each call holds the lock for one lookup.
class PendingAreaOps {
public:
    void raise(const map::AreaId& area);
    /// Never below 0; an area that reaches 0 has no entry.
    void lower(const map::AreaId& area);
    /// 0 for an area without queued operations.
    [[nodiscard]] std::uint64_t count(const map::AreaId& area) const;
    /// Calls `wake` once, on the thread that lowers `area` to 0, so a waiter needs no polling;
    /// false, keeping nothing, when the area has no queued operations now.
    bool call_when_settled(const map::AreaId& area, std::function<void()> wake) const;

private:
    mutable std::mutex mutex_;
    std::map<map::AreaId, std::uint64_t> counts_;
    // Waiting changes no count: readers of the counts may wait too.
    mutable std::map<map::AreaId, std::vector<std::function<void()>>> wakes_;
};

} // namespace tarvex_maps::mapper
