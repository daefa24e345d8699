/*
 * Keeps a mutex-guarded count per area, where an entry exists only while its count is above 0.
 */
#include "mapper/pending_area_ops.hpp"

namespace tarvex_cloud::mapper {

void PendingAreaOps::raise(const map::AreaId& area) {
    const std::lock_guard lock(mutex_);
    ++counts_[area];
}

void PendingAreaOps::lower(const map::AreaId& area) {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(area);
    // Without an entry nothing is lowered, so the unsigned count cannot wrap below 0.
    if (found == counts_.end()) return;
    if (--found->second == 0) counts_.erase(found);
}

std::uint64_t PendingAreaOps::count(const map::AreaId& area) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(area);
    return found == counts_.end() ? 0 : found->second;
}

} // namespace tarvex_cloud::mapper
