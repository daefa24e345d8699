/*
 * Grabs a window into an image while a per-thread flag tells paint code, through
 * taking_screenshot(), what the repaint is for.
 */
#include "controls/screenshot.hpp"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tarvex_toolkit::controls {

namespace {
thread_local bool painting_screenshot = false;
} // namespace

tarvex_renderer::pixels::Screenshot screenshot(QWidget& window) {
    painting_screenshot = true;
    // grab() paints before it returns, so the flag covers that paint.
    const QImage picture = window.grab().toImage();
    painting_screenshot = false;
    return tarvex_renderer::pixels::screenshot_of(picture);
}

bool taking_screenshot() { return painting_screenshot; }

} // namespace tarvex_toolkit::controls
