#pragma once

#include "channel/mpsc.hpp"
#include "mapper/pending_area_ops.hpp"
#include "mapper/sync_operation.hpp"
#include "storage/map_backend.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace tarvex_maps::mapper {

/// Performs the queued operations on `backend` one after the other, in queue order, until the
/// channel is closed and drained. A refused operation is logged and counted as failed, never
/// retried, and the next one goes on; each lowers its area's pending count once it is
/// handled, before it is counted. What storage answers is dropped: it never reaches the map.
boost::asio::awaitable<void>
mapper_sync_actor(std::shared_ptr<tarvex_maps::storage::MapBackend> backend,
                  tarvex_platform::channel::MpscReceiver<SyncOperation> receiver,
                  std::shared_ptr<PendingAreaOps> pending, std::shared_ptr<SyncCounters> counters);

} // namespace tarvex_maps::mapper
