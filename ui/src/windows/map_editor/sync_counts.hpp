#pragma once

#include "mapper/sync_operation.hpp"

#include <cstdint>

namespace tarvex_ui::windows::map_editor {

/// The mapper's sync queue as the window last heard of it.
struct SyncCounts {
    /// Operations still on their way to storage.
    std::uint64_t pending = 0;
    /// Writes storage refused (or closing gave up on): changes that were not saved.
    std::uint64_t failed = 0;

    friend bool operator==(const SyncCounts&, const SyncCounts&) = default;
};

/// What `counters` hold now: pending is those queued less those stored or refused, never
/// below 0 (the counters are read one after the other while the actor runs).
[[nodiscard]] inline SyncCounts sync_counts_of(const tarvex_maps::mapper::SyncCounters& counters) {
    const std::uint64_t queued = counters.queued.load();
    const std::uint64_t failed = counters.failed.load();
    const std::uint64_t done = counters.applied.load() + failed;
    return {.pending = done > queued ? 0 : queued - done, .failed = failed};
}

} // namespace tarvex_ui::windows::map_editor
