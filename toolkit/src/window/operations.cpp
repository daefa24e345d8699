/*
 * Builds the commands that open, close, move, resize and change the state of a window. Each one
 * goes through the local `command` helper, which wraps a name, an operation and the target id into
 * a single action to be run later.
 */
#include "window/operations.hpp"

namespace tarvex_toolkit::window {

namespace {
// The id also fills the action's `window`, so a later `in_window` leaves the action as it is.
task::Command command(std::string name, task::Operation operation, WindowId id) {
    return task::Command(
        task::Action{.name = std::move(name), .operation = std::move(operation), .window = id});
}
} // namespace

std::pair<WindowId, task::Command> open(Settings settings) {
    // Drawn before the move into the command, so the caller and the operation hold the same id.
    const WindowId id = WindowId::unique();
    return {id,
            command("open_window",
                    task::OpenWindow{.id = id, .settings = std::move(settings), .on_opened = {}},
                    id)};
}

task::Command close(WindowId id) { return command("close_window", task::CloseWindow{id}, id); }

task::Command gain_focus(WindowId id) { return command("gain_focus", task::GainFocus{id}, id); }

task::Command drag_move(WindowId id) { return command("drag_move", task::DragMove{id}, id); }

task::Command drag_resize(WindowId id, ResizeDirection direction) {
    return command("drag_resize", task::DragResize{.id = id, .direction = direction}, id);
}

task::Command minimize(WindowId id) {
    return command("minimize", task::Minimize{.id = id, .minimized = true}, id);
}

// Named "minimize" like its counterpart: the name alone does not tell them apart, only the
// `minimized` flag does. `unmaximize` follows the same pattern.
task::Command unminimize(WindowId id) {
    return command("minimize", task::Minimize{.id = id, .minimized = false}, id);
}

task::Command maximize(WindowId id) {
    return command("maximize", task::Maximize{.id = id, .maximized = true}, id);
}

task::Command unmaximize(WindowId id) {
    return command("maximize", task::Maximize{.id = id, .maximized = false}, id);
}

task::Command toggle_maximize(WindowId id) {
    return command("toggle_maximize", task::ToggleMaximize{id}, id);
}

} // namespace tarvex_toolkit::window
