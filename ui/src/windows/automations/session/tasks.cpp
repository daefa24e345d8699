#include "windows/automations/session/tasks.hpp"

#include "components/inspector_launch/inspector_launch.hpp"
#include "session/registry/session_registry.hpp"

namespace tarvex_ui::windows::automations::session {

namespace task = tarvex_toolkit::task;

Task launch_inspector(sessions::SessionId session) {
    return task::perform(
        "launch_inspector",
        [session] {
            const auto address = tarvex_core::session::registry::inspector_registry_lookup(session);
            if (!address) return false;
            components::launch_inspector(*address);
            return true;
        },
        [](bool launched) { return Message(InspectorLookedUp{launched}); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::session
