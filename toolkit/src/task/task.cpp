/*
 * Builds the one-action commands for focus, selection, scrolling, the clipboard and exit. Nothing
 * is carried out here: each function returns a value that names its action and holds its operands,
 * which a caller can inspect, append to others or convert to a task. The window is left empty, so
 * `in_window` can still aim the action at one later.
 */
#include "task/task.hpp"

namespace tarvex_toolkit::task {

Command focus(std::string id) {
    return Command(Action{.name = "focus", .operation = Focus{std::move(id)}, .window = {}});
}

Command focus_next() {
    return Command(Action{.name = "focus_next", .operation = FocusNext{}, .window = {}});
}

Command focus_previous() {
    return Command(Action{.name = "focus_previous", .operation = FocusPrevious{}, .window = {}});
}

Command select_all(std::string id) {
    return Command(
        Action{.name = "select_all", .operation = SelectAll{std::move(id)}, .window = {}});
}

Command scroll(std::string id, element::ScrollStep step) {
    return Command(Action{
        .name = "scroll", .operation = Scroll{.id = std::move(id), .step = step}, .window = {}});
}

// `from` and `to` are stored as given; their order and range are not checked here.
Command select_range(std::string id, std::size_t from, std::size_t to) {
    return Command(Action{.name = "select_range",
                          .operation = SelectRange{.id = std::move(id), .from = from, .to = to},
                          .window = {}});
}

Command write_clipboard(std::string text) {
    return Command(Action{
        .name = "write_clipboard", .operation = WriteClipboard{std::move(text)}, .window = {}});
}

Command exit() { return Command(Action{.name = "exit", .operation = Exit{}, .window = {}}); }

} // namespace tarvex_toolkit::task
