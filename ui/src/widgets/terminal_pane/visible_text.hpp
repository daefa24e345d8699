#pragma once

#include <string>
#include <string_view>

namespace tarvex_ui::widgets::terminal_pane {

/// `text` (from a server or a script) made safe to show where the user decides on it: every
/// character that draws nothing or changes how its neighbours are drawn becomes visible. C0
/// controls and DEL become their control pictures (U+2400 to U+241F, U+2421); other controls,
/// format characters (bidi embeddings, overrides, isolates and marks, zero-width characters),
/// line and paragraph separators and the other default-ignorable characters become
/// "<U+XXXX>". Variation selectors stay, as they only pick a glyph's presentation. An
/// ill-formed UTF-8 sequence becomes U+FFFD.
[[nodiscard]] std::string with_visible_controls(std::string_view text);

/// `text` with the spaces a reader cannot count made visible as U+2423 (open box): those
/// that lead or trail it and every run of two or more between words. One space between
/// words stays, so a command still reads as typed. Other characters are left as they are.
[[nodiscard]] std::string with_visible_spaces(std::string_view text);

} // namespace tarvex_ui::widgets::terminal_pane
