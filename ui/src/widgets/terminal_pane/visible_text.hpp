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

} // namespace tarvex_ui::widgets::terminal_pane
