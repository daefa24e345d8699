#pragma once

#include "channel/mpsc.hpp"
#include "mapper/mapper.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <variant>

namespace tarvex_maps::sync {

/// When the sync engine's first tick comes.
enum class FirstTick {
    /// As soon as the engine starts.
    AtStart,
    /// At the first wake. A session's engine waits so for the start-up load, whose end wakes
    /// it, and so reads nothing the load is about to read.
    OnWake,
};

/// When the sync engine ticks besides on a wake.
struct SyncEngineTiming {
    /// Between ticks while the cloud tier is available.
    std::chrono::milliseconds poll_interval{std::chrono::seconds(60)};
    /// After a tick that failed, or deferred or failed an area, the next comes this soon,
    /// twice as late after each further such tick, up to `backoff_max`.
    std::chrono::milliseconds backoff_first{std::chrono::seconds(5)};
    std::chrono::milliseconds backoff_max{std::chrono::seconds(60)};
    FirstTick first_tick = FirstTick::OnWake;
};

/// Keeps the mapper in step with the backend's sync listing: each tick loads the areas that
/// appeared, refetches those whose revision or rights changed (and areas whose exits lead
/// nowhere known when the set of areas changed), and unloads those that vanished. An area
/// with sync operations still on their way is left for a later tick, so a refetch never
/// hides edits not yet stored; an area the start-up load has just read from the local tier
/// (`Mapper::take_just_loaded`) is not fetched again while storage lists it at the row it was
/// read at and the snapshot holds the index the load made of it. Ticks first as `timing`
/// says, then on every wake and by `timing`; ticks never overlap. Each tick publishes the mapper's
/// `SyncStatus` as it starts and as it ends.
///
/// Holds the mapper only for a tick; ends at the first tick that finds it gone or closed
/// (dropping the mapper closes `wake` and closing it wakes the engine, either ending a wait).
boost::asio::awaitable<void>
sync_engine_run(std::weak_ptr<mapper::Mapper> mapper,
                tarvex_platform::channel::MpscReceiver<std::monostate> wake,
                SyncEngineTiming timing);

/// Starts `sync_engine_run` on `executor` (the one the mapper's actor runs on) when the
/// mapper's backend is remote and the engine was not started yet. True when it started.
bool sync_engine_start(const std::shared_ptr<mapper::Mapper>& mapper,
                       boost::asio::any_io_executor executor, SyncEngineTiming timing = {});

} // namespace tarvex_maps::sync
