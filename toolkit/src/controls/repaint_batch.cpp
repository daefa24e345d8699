#include "controls/repaint_batch.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {
namespace {
thread_local RepaintBatch* open_batch = nullptr;
} // namespace

RepaintBatch::RepaintBatch(QWidget& root) : root_(root), outer_(open_batch) { open_batch = this; }

RepaintBatch::~RepaintBatch() {
    open_batch = outer_;
    if (outer_) {
        outer_->pending_ += pending_;
    } else if (!pending_.isEmpty()) {
        root_.update(pending_);
    }
}

void request_repaint(QWidget& widget) {
    RepaintBatch* batch = open_batch;
    if (!batch || !widget.isVisible()) {
        widget.update();
        return;
    }
    // The part of the widget its ancestors show, in the root's coordinates. Under an opaque
    // ancestor Qt would leave the root's update unpainted: the widget repaints itself.
    QRect shown = widget.rect();
    const QWidget* at = &widget;
    while (at != &batch->root_) {
        const QWidget* parent = at->parentWidget();
        if (!parent || at->isWindow() || at->autoFillBackground() ||
            at->testAttribute(Qt::WA_OpaquePaintEvent)) {
            widget.update();
            return;
        }
        shown = shown.translated(at->pos()) & parent->rect();
        at = parent;
    }
    if (!shown.isEmpty()) batch->pending_ += shown;
}

} // namespace tarvex_toolkit::controls
