/*
 * Runs the store's delivery pass for a session and passes on its results. Each delivery becomes a
 * script callback action on the runtime channel, the catalogue is marked dirty, and a
 * store-changed event is offered on the output channel when bindings were refreshed. Failed sends
 * are logged and do not stop the remaining steps.
 */
#include "session/runtime/store_delivery.hpp"

#include "channel/channel_error.hpp"
#include "logging/log.hpp"
#include "session/runtime/store/store_watch.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace channel = tarvex_platform::channel;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

void queue_delivery(SessionRuntimeState& state, store::StoreDelivery delivery) {
    auto payload = std::make_shared<std::vector<CallbackArgument>>();
    for (const store::DeliveryField& field : *delivery.fields)
        payload->emplace_back(field.value, field.name);
    // The callback is only queued here and runs when the action is taken from the channel. Passing
    // the depth along lets the store's recursion limit count chains of callbacks that write again.
    auto sent = state.runtime_tx.send(action::RunScriptCallback{
        .payload = std::move(payload),
        .isolate = std::move(delivery.watcher),
        .callback_id = delivery.callback_id,
        .captured = nullptr,
        .depth = delivery.depth,
        .lease = std::move(delivery.lease),
    });
    if (!sent) logging::warn(kLog, "Dropping session-store watch delivery: runtime channel closed");
}

} // namespace

void deliver_store_watches(SessionRuntimeState& state) {
    store::StoreDeliveryBatch batch = store::store_deliver_watches(state.store);
    if (!batch.committed) return;
    for (store::StoreDelivery& delivery : batch.deliveries)
        queue_delivery(state, std::move(delivery));
    // The snapshots the automations window shows include the published values.
    state.catalogue.dirty = true;
    // Checked after the catalogue is marked, since a commit can change published values without
    // touching any binding.
    if (!batch.offer_store_changed) return;
    auto offered = state.output_tx.try_send(SessionOutput{state.id, event::StoreChanged{}});
    if (!offered) {
        logging::warn(kLog, "Failed to send store-bindings wake: {}",
                      channel::to_text(offered.error().error));
    }
}

} // namespace tarvex_core::session::runtime
