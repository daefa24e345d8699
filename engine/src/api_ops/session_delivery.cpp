/*
 * Brings a runtime action to the session it is meant for, by the caller's own queue or the other
 * session's channel, and tells whether the caller may reach that session. Delivery itself checks
 * no grant, so callers must ask `check_reach` first.
 */
#include "api_ops/session_delivery.hpp"

#include "session/registry/session_registry.hpp"

#include <fmt/format.h>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SessionId;
namespace registry = tarvex_core::session::registry;

void deliver_session_action(OpState& state, SessionId target, RuntimeAction action) {
    if (target == read_slot<OpsSessionId>(state)->value) {
        push_runtime_action(state, std::move(action));
        return;
    }
    auto handle = registry::session_registry_get(target);
    if (!handle) {
        // Scripts can repeat these at will: they go through the session's throttle.
        warn_throttled(state, fmt::format("Dropping action for unknown session {}", target));
        return;
    }
    // A handle can still be found after its runtime has ended, so the send may fail even here.
    if (!(*handle)->runtime_tx.send(std::move(action))) {
        warn_throttled(
            state, fmt::format("Dropping action for session {}: runtime has shut down", target));
    }
}

std::expected<void, NotCapable> check_reach(OpState& state, SessionId target) {
    if (target == read_slot<OpsSessionId>(state)->value) return {};
    return check_grant(state, Grant::ReachOthers);
}

} // namespace tarvex_engine::api_ops
