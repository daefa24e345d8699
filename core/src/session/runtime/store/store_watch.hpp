#pragma once

#include "session/runtime/store/session_store.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::store {

/// Deliveries stop at this depth, so a watcher that writes what it watches cannot loop for
/// ever.
constexpr std::uint32_t kMaxDeliveryDepth = 64;

/// One member of the object a watch callback receives: its name and its text.
struct DeliveryField {
    std::string value;
    std::string name;
};

/// A watch callback to run later in the loop, one depth above the write that caused it. The
/// run loop turns it into a callback action on the session's own runtime channel.
struct StoreDelivery {
    IsolateId watcher;
    std::uint64_t callback_id = 0;
    std::shared_ptr<const std::vector<DeliveryField>> fields;
    std::uint32_t depth = 0;
    CallbackLease lease{};
};

/// What one turn's delivery produced, for the run loop to send.
struct StoreDeliveryBatch {
    /// A batch was committed, so the catalogue has changed published values to show.
    bool committed = false;
    /// Per-write deliveries in write order, then coalesced ones in watch order.
    std::vector<StoreDelivery> deliveries;
    /// Bound values were refreshed: wake the GUI with a store-changed event.
    bool offer_store_changed = false;
};

/// Registers a watch of `watcher`; the token is its position (capped at the largest 32-bit
/// value). Slots are never reused.
[[nodiscard]] std::uint32_t store_watch(SessionStore& store, StoreWatch watch);

/// Drops the watch at `token` when it exists and belongs to `caller`; otherwise nothing.
void store_unwatch(SessionStore& store, std::uint32_t token, const IsolateId& caller);

/// The binding of this producer and path (segments compared ignoring ASCII case), made on
/// first use with the committed value at the path; the journal is not consulted.
[[nodiscard]] BindingId store_bind(SessionStore& store, const Origin& origin, StorePath path);

/// Once per run-loop turn: commits the open batch, refreshes the bindings at, above and below
/// each written path, and collects the watch deliveries. A turn without writes does nothing.
[[nodiscard]] StoreDeliveryBatch store_deliver_watches(SessionStore& store);

} // namespace tarvex_core::session::runtime::store
