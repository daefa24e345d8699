/*
 * Carries queued map writes to the storage backend one at a time. The actor takes an operation
 * from the channel, notes its area, lets `std::visit` pick the `perform` overload for its type and
 * awaits the backend call. It then lowers the area's pending count and raises either the applied
 * or the failed counter. The next operation is not received until the current one has finished, so
 * the backend sees writes in the order the channel delivers them.
 */
#include "mapper/sync_actor.hpp"

#include "logging/log.hpp"

#include <utility>

namespace tarvex_cloud::mapper {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_cloud::mapper"};

using backends::CloudResult;
using backends::MapBackend;
using Backend = std::shared_ptr<MapBackend>;
using Outcome = boost::asio::awaitable<CloudResult<void>>;

// Drops the value of a successful result and keeps the error. `upsert_room` needs this because
// `std::visit` requires the same return type, `Outcome`, from every overload.
template <typename T> CloudResult<void> without_value(CloudResult<T> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
}

// The overloads take the backend and the operation by value, so the coroutine frame owns both. The
// body starts only when awaited, after the visiting lambda has returned, and references could
// dangle by then.
Outcome perform(Backend backend, sync_op::RenameArea op) {
    co_return co_await backend->update_area(op.area_id, std::move(op.name),
                                            backends::AtlasChange{backends::AtlasChange::Keep{}});
}
Outcome perform(Backend backend, sync_op::MoveAreaToAtlas op) {
    co_return co_await backend->move_area_to_atlas(op.area_id, op.atlas_id);
}
Outcome perform(Backend backend, sync_op::DeleteArea op) {
    co_return co_await backend->delete_area(op.area_id);
}
Outcome perform(Backend backend, sync_op::SetAreaProperty op) {
    co_return co_await backend->set_area_property(op.area_id, std::move(op.name),
                                                  std::move(op.value));
}
Outcome perform(Backend backend, sync_op::DeleteAreaProperty op) {
    co_return co_await backend->delete_area_property(op.area_id, std::move(op.name));
}
Outcome perform(Backend backend, sync_op::UpsertRoom op) {
    co_return without_value(co_await backend->upsert_room(op.room, std::move(op.patch)));
}
Outcome perform(Backend backend, sync_op::DeleteRoom op) {
    co_return co_await backend->delete_room(op.room);
}
Outcome perform(Backend backend, sync_op::SetRoomProperty op) {
    co_return co_await backend->set_room_property(op.room, std::move(op.name), std::move(op.value));
}
Outcome perform(Backend backend, sync_op::DeleteRoomProperty op) {
    co_return co_await backend->delete_room_property(op.room, std::move(op.name));
}
Outcome perform(Backend backend, sync_op::AddRoomTag op) {
    co_return co_await backend->add_room_tag(op.room, std::move(op.tag));
}
Outcome perform(Backend backend, sync_op::RemoveRoomTag op) {
    co_return co_await backend->remove_room_tag(op.room, std::move(op.tag));
}
Outcome perform(Backend backend, sync_op::UpdateExit op) {
    co_return co_await backend->update_exit(op.area_id, op.exit_id, std::move(op.patch));
}
Outcome perform(Backend backend, sync_op::DeleteExit op) {
    co_return co_await backend->delete_exit(op.area_id, op.exit_id);
}
Outcome perform(Backend backend, sync_op::UpdateLabel op) {
    co_return co_await backend->update_label(op.area_id, op.label_id, std::move(op.patch));
}
Outcome perform(Backend backend, sync_op::DeleteLabel op) {
    co_return co_await backend->delete_label(op.area_id, op.label_id);
}
Outcome perform(Backend backend, sync_op::UpdateShape op) {
    co_return co_await backend->update_shape(op.area_id, op.shape_id, std::move(op.patch));
}
Outcome perform(Backend backend, sync_op::DeleteShape op) {
    co_return co_await backend->delete_shape(op.area_id, op.shape_id);
}

} // namespace

// The branch is picked at compile time: an operation with a `room` yields that key's area, any
// other its own `area_id`. `DeleteRoom` for room 7 of area A gives A, as does `DeleteExit` with
// `area_id` A. A new operation type with neither member does not compile.
AreaId sync_operation_area(const SyncOperation& operation) {
    return std::visit(
        []<typename Op>(const Op& op) -> AreaId {
            if constexpr (requires { op.room; }) {
                return op.room.area_id;
            } else {
                return op.area_id;
            }
        },
        operation);
}

boost::asio::awaitable<void>
mapper_sync_actor(std::shared_ptr<backends::MapBackend> backend,
                  tarvex_platform::channel::MpscReceiver<SyncOperation> receiver,
                  std::shared_ptr<PendingAreaOps> pending, std::shared_ptr<SyncCounters> counters) {
    for (;;) {
        auto received = co_await receiver.receive();
        // An empty receive is the only way out of the loop; a failed operation does not end it.
        if (!received) break;
        // Taken first, because the visit below moves the operation's contents out.
        const AreaId area = sync_operation_area(*received);
        // The lambda is no coroutine and cannot await, so it only hands back the awaitable.
        auto performing =
            std::visit([&backend](auto& op) { return perform(backend, std::move(op)); }, *received);
        const CloudResult<void> result = co_await std::move(performing);
        // Lowered on success and failure alike; otherwise a refused write would leave its area
        // pending.
        pending->lower(area);
        if (result) {
            counters->applied.fetch_add(1);
            continue;
        }
        // A failed operation is counted and logged but not queued again.
        counters->failed.fetch_add(1);
        logging::warn(kLog, "Failed to handle sync operation: {}", result.error());
    }
}

} // namespace tarvex_cloud::mapper
