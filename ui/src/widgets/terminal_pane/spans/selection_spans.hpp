#pragma once

#include "widgets/terminal_pane/row_spans.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane::spans {

/// A row's spans cut at the selection's bounds, with the indices of the cut spans that lie
/// inside the selection.
struct SelectionSpans {
    SpanList spans;
    std::vector<std::size_t> selected;
};

/// Cuts `base` at byte offsets [start, end) of the row's text; a bound inside a multi-byte
/// character counts as that character's start, so what is highlighted is what is copied.
[[nodiscard]] SelectionSpans build_terminal_spans(const SpanList& base, std::uint64_t start,
                                                  std::uint64_t end);

} // namespace tarvex_ui::widgets::terminal_pane::spans
