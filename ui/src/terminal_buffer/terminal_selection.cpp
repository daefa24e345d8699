/*
 * Reads and updates a pane's selection state, giving its bounds in one form whether the drag is
 * still running or finished.
 */
#include "terminal_buffer/terminal_selection.hpp"

#include <algorithm>

namespace tarvex_ui::terminal_buffer {

std::optional<std::pair<TextPosition, TextPosition>>
selection_bounds(const TerminalSelection& selection) {
    if (const auto* selecting = std::get_if<TerminalSelection::Selecting>(&selection.state)) {
        return std::pair{selecting->start, selecting->end};
    }
    if (const auto* selected = std::get_if<TerminalSelection::Selected>(&selection.state)) {
        return std::pair{selected->start, selected->end};
    }
    return std::nullopt;
}

void extend_selection(TerminalSelection& selection, TextPosition anchor, TextPosition to) {
    // The anchor is stored unsorted, so a drag can reverse: anchor (5,2) moved to (3,7) starts at
    // (3,7).
    selection.state = TerminalSelection::Selecting{
        .anchor = anchor, .start = std::min(anchor, to), .end = std::max(anchor, to)};
}

} // namespace tarvex_ui::terminal_buffer
