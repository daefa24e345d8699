/*
 * Counts queued operations by area and, with one mutex over counts and wakes, sees to it that a
 * wake is either run by the `lower` that reaches 0 or refused at registration, so none is left
 * waiting.
 */
#include "mapper/pending_area_ops.hpp"

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

void PendingAreaOps::raise(const map::AreaId& area) {
    const std::lock_guard lock(mutex_);
    ++counts_[area];
}

void PendingAreaOps::lower(const map::AreaId& area) {
    std::vector<std::function<void()>> woken;
    {
        const std::lock_guard lock(mutex_);
        const auto found = counts_.find(area);
        // An area without an entry is left alone, as an unsigned count would wrap below 0.
        if (found == counts_.end()) return;
        if (--found->second != 0) return;
        // An entry thus means a count above 0, which `call_when_settled` relies on.
        counts_.erase(found);
        if (const auto waiting = wakes_.find(area); waiting != wakes_.end()) {
            woken = std::move(waiting->second);
            wakes_.erase(waiting);
        }
    }
    // Outside the lock: a wake may look at the counts again.
    for (const auto& wake : woken)
        wake();
}

bool PendingAreaOps::call_when_settled(const map::AreaId& area, std::function<void()> wake) const {
    const std::lock_guard lock(mutex_);
    if (!counts_.contains(area)) return false;
    wakes_[area].push_back(std::move(wake));
    return true;
}

std::uint64_t PendingAreaOps::count(const map::AreaId& area) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(area);
    return found == counts_.end() ? 0 : found->second;
}

} // namespace tarvex_maps::mapper
