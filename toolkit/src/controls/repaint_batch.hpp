#pragma once

#include <QRegion>

class QWidget;

namespace tarvex_toolkit::controls {

/// Gathers the repaints that controls ask for while it is open on this thread into one update
/// of `root`, made when it closes. Qt weighs every updated widget against each sibling layer
/// above it before painting: a hundred overlapping widget layers changing at once cost ten
/// thousand such checks, one update of their common ancestor costs a hundred. Nests: only the
/// outermost batch repaints.
class RepaintBatch {
public:
    explicit RepaintBatch(QWidget& root);
    RepaintBatch(const RepaintBatch&) = delete;
    RepaintBatch& operator=(const RepaintBatch&) = delete;
    ~RepaintBatch();

private:
    friend void request_repaint(QWidget& widget);

    QWidget& root_;
    QRegion pending_;
    RepaintBatch* outer_;
};

/// Repaints `widget` whole: at once outside a batch, else with the batch, when `widget` is
/// shown inside the batch's root.
void request_repaint(QWidget& widget);

} // namespace tarvex_toolkit::controls
