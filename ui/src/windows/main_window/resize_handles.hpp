#pragma once

#include "element/element.hpp"
#include "windows/main_window/message.hpp"

#include <cstdint>

/// The invisible handles along the main window's edges, which a frameless window needs to be
/// resized by the pointer.
namespace tarvex_ui::windows::main_window {

/// A handle of `width` by `height` pixels publishing `edge`: a diagonal cursor, falling for
/// the top-left and bottom-right corners, rising for any other code.
[[nodiscard]] tarvex_toolkit::element::Element<Message> drag_handle_sized(float width, float height,
                                                                          ResizeEdge edge);
/// A band 6 pixels high across the width left to it, with the vertical resize cursor.
[[nodiscard]] tarvex_toolkit::element::Element<Message> drag_handle_row(ResizeEdge edge);
/// A band 6 pixels wide down the height left to it, with the horizontal resize cursor.
[[nodiscard]] tarvex_toolkit::element::Element<Message> drag_handle_column(ResizeEdge edge);

/// The eight handles framing the window: 6-pixel sides, and corners of a 16 by 6 and a 6 by 10
/// piece each; the centre is left to the content under it.
[[nodiscard]] tarvex_toolkit::element::Element<Message> resize_handles();

} // namespace tarvex_ui::windows::main_window
