#include "session/runtime/session_runtime_state.hpp"

namespace tarvex_core::session::runtime {

ScriptSession script_session(SessionRuntimeState& state) {
    return {
        .id = state.id,
        .server_name = state.server_name,
        .home = state.home,
        .executor = state.executor,
        .mapper = state.mapper,
        .script_settings = state.script_settings,
        .gmcp_enabled = state.gmcp.enabled,
        .runtime_tx = state.runtime_tx,
        .script_actions = state.script_actions,
        .output = state.output,
        .line_operations = state.line_operations,
        .line_routing = state.line_routing,
        .panes = state.panes,
        .store = state.store,
        .catalogue = state.catalogue,
        .message_bus = state.message_bus,
        .automations = state.automations,
        .hotkeys = state.hotkeys,
        .current_location = state.current_location,
        .script_warnings = state.script_warnings,
        .package_stops = state.package_stops,
    };
}

} // namespace tarvex_core::session::runtime
