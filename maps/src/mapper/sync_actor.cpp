#include "mapper/sync_actor.hpp"

#include "logging/log.hpp"

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_maps::mapper"};

using tarvex_cloud::cloud_api::CloudResult;
using tarvex_maps::storage::AreaEdit;
using tarvex_maps::storage::MapBackend;
using Backend = std::shared_ptr<MapBackend>;
using Outcome = boost::asio::awaitable<CloudResult<void>>;

// Edits queued back to back for one area go to storage together, so a burst of them costs
// one write of the area; the bound keeps one batch from holding the area's file for long.
constexpr std::size_t kMostEditsTogether = 1024;

Outcome perform(Backend backend, sync_op::RenameArea op) {
    co_return co_await backend->update_area(
        op.area_id, std::move(op.name),
        tarvex_cloud::map::AtlasChange{tarvex_cloud::map::AtlasChange::Keep{}});
}
Outcome perform(Backend backend, sync_op::MoveAreaToAtlas op) {
    co_return co_await backend->move_area_to_atlas(op.area_id, op.atlas_id);
}
Outcome perform(Backend backend, sync_op::DeleteArea op) {
    co_return co_await backend->delete_area(op.area_id);
}

template <typename Op>
constexpr bool kIsAreaEdit = std::is_constructible_v<AreaEdit, std::in_place_type_t<Op>, Op>;

// The operation as an edit of its area's document, moved out of `operation`; none, and
// `operation` untouched, for an operation on the area as a whole.
std::optional<AreaEdit> take_area_edit(SyncOperation& operation) {
    return std::visit(
        []<typename Op>(Op& op) -> std::optional<AreaEdit> {
            if constexpr (kIsAreaEdit<Op>) {
                return AreaEdit(std::in_place_type<Op>, std::move(op));
            } else {
                return std::nullopt;
            }
        },
        operation);
}

Outcome perform_alone(Backend backend, SyncOperation operation) {
    auto performing = std::visit(
        [&backend]<typename Op>(Op& op) -> Outcome {
            if constexpr (kIsAreaEdit<Op>) {
                return tarvex_maps::storage::perform_area_edit(*backend, AreaEdit(std::move(op)));
            } else {
                return perform(backend, std::move(op));
            }
        },
        operation);
    co_return co_await std::move(performing);
}

void count(const CloudResult<void>& result, SyncCounters& counters) {
    if (result) {
        counters.applied.fetch_add(1);
        return;
    }
    counters.failed.fetch_add(1);
    logging::warn(kLog, "Failed to handle sync operation: {}", result.error());
}

} // namespace

map::AreaId sync_operation_area(const SyncOperation& operation) {
    return std::visit(
        []<typename Op>(const Op& op) -> map::AreaId {
            if constexpr (requires { op.room; }) {
                return op.room.area_id;
            } else {
                return op.area_id;
            }
        },
        operation);
}

boost::asio::awaitable<void>
mapper_sync_actor(std::shared_ptr<tarvex_maps::storage::MapBackend> backend,
                  tarvex_platform::channel::MpscReceiver<SyncOperation> receiver,
                  std::shared_ptr<PendingAreaOps> pending, std::shared_ptr<SyncCounters> counters) {
    // An operation taken while gathering a batch that belongs to none: it goes next.
    std::optional<SyncOperation> taken;
    for (;;) {
        if (!taken) {
            auto received = co_await receiver.receive();
            if (!received) break;
            taken = std::move(*received);
        }
        SyncOperation operation = std::move(*taken);
        taken.reset();
        const map::AreaId area = sync_operation_area(operation);
        std::optional<AreaEdit> first = take_area_edit(operation);
        if (!first) {
            const CloudResult<void> result = co_await perform_alone(backend, std::move(operation));
            pending->lower(area);
            count(result, *counters);
            continue;
        }

        std::vector<AreaEdit> edits;
        edits.push_back(std::move(*first));
        while (edits.size() < kMostEditsTogether) {
            auto queued = receiver.try_receive();
            if (!queued) break;
            std::optional<AreaEdit> edit;
            if (sync_operation_area(*queued) == area) edit = take_area_edit(*queued);
            if (!edit) {
                taken = std::move(*queued);
                break;
            }
            edits.push_back(std::move(*edit));
        }
        const std::size_t together = edits.size();
        std::vector<CloudResult<void>> results =
            co_await backend->apply_area_edits(area, std::move(edits));
        // A tier answering fewer outcomes than edits lost the rest.
        results.resize(together,
                       std::unexpected(tarvex_cloud::cloud_api::CloudError{
                           tarvex_cloud::cloud_api::CloudError::Internal{"edit left unanswered"}}));
        for (std::size_t i = 0; i < together; ++i)
            pending->lower(area);
        for (const CloudResult<void>& result : results)
            count(result, *counters);
    }
}

} // namespace tarvex_maps::mapper
