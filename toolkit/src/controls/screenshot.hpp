#pragma once

#include "pixels/screenshot.hpp"

class QWidget;

namespace tarvex_toolkit::controls {

/// `window`'s picture, painted afresh: RGBA bytes, premultiplied, rows from the top, at the
/// window's device pixels. Nothing of what the window's canvases compare against, no outline
/// and no debug line comes of it.
[[nodiscard]] tarvex_renderer::pixels::Screenshot screenshot(QWidget& window);

/// A screenshot is being painted: repaints now leave every damage state be.
[[nodiscard]] bool taking_screenshot();

} // namespace tarvex_toolkit::controls
