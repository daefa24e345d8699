#pragma once

#include "threads/named_thread_pool.hpp"

#include <cstddef>
#include <functional>

namespace tarvex_platform::threads {

/// The process's pool of workers for blocking file work and for indexing spread over cores,
/// so that neither runs on an asynchronous worker or the GUI thread. Joined at exit.
[[nodiscard]] NamedThreadPool& blocking_pool();

/// How many workers the blocking pool has: one a core, at least four and at most sixteen.
[[nodiscard]] unsigned blocking_pool_workers();

/// Calls `work(i)` for every `i` below `count`, on the calling thread and on the workers of
/// the blocking pool that are free, and returns once every call has ended. It never waits for
/// a worker to become free, so it may be called from a job on the pool. The first exception
/// out of a call is thrown here once all calls have ended; the calls not yet begun are not
/// made.
void spread_over_pool(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace tarvex_platform::threads
