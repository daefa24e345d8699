#pragma once

#include "map/map_enums.hpp"

#include <cstdint>
#include <map>
#include <mutex>

namespace tarvex_cloud::mapper {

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

private:
    mutable std::mutex mutex_;
    std::map<map::AreaId, std::uint64_t> counts_;
};

} // namespace tarvex_cloud::mapper
