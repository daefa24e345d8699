/*
 * Routes an action to a session, and tests whether a script may reach that session. An action for
 * the running session goes straight onto its own queue, while one for another session goes through
 * the registry to that session's runtime channel. The OpsSessionId slot must be set before either
 * function runs.
 */
#include "session/runtime/script_engine/ops/session_delivery.hpp"

#include "logging/log.hpp"
#include "session/registry/session_registry.hpp"

namespace tarvex_core::session::runtime::script_engine::ops {

namespace {
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{kOpsLogTarget};
} // namespace

void deliver_session_action(OpState& state, SessionId target, RuntimeAction action) {
    if (target == read_slot<OpsSessionId>(state)->value) {
        push_runtime_action(state, std::move(action));
        return;
    }
    auto handle = registry::session_registry_get(target);
    if (!handle) {
        logging::warn(kLog, "Dropping action for unknown session {}", target);
        return;
    }
    // The action is moved into the send, so a refused one is gone and only the warning remains.
    if (!(*handle)->runtime_tx.send(std::move(action))) {
        logging::warn(kLog, "Dropping action for session {}: runtime has shut down", target);
    }
}

// A script needs no grant to reach its own session.
std::expected<void, NotCapable> check_reach(OpState& state, SessionId target) {
    if (target == read_slot<OpsSessionId>(state)->value) return {};
    return check_grant(state, Grant::ReachOthers);
}

} // namespace tarvex_core::session::runtime::script_engine::ops
