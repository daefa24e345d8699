#include "controls/scroll_view.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { at_end_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (props_.vertical.anchor == element::Anchor::End && at_end_) bar->setValue(maximum);
    });
    set_props(props_);
}

bool ScrollView::scrolls_vertically() const {
    return props_.direction != element::ScrollDirection::Horizontal;
}

bool ScrollView::scrolls_horizontally() const {
    return props_.direction != element::ScrollDirection::Vertical;
}

void ScrollView::set_props(const element::ScrollableProps& props) {
    props_ = props;
    setVerticalScrollBarPolicy(scrolls_vertically() ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(scrolls_horizontally() ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setFixedWidth(
        std::max(1, static_cast<int>(std::lround(props.vertical.width))));
    horizontalScrollBar()->setFixedHeight(
        std::max(1, static_cast<int>(std::lround(props.horizontal.width))));
    fit_content();
}

void ScrollView::set_content(QWidget* content) {
    if (widget() == content) return;
    if (widget()) takeWidget();
    if (!content) return;
    setWidget(content);
    content->installEventFilter(this);
    content->show();
    fit_content();
}

void ScrollView::fit_content() {
    QWidget* content = widget();
    if (!content) return;
    const QSize room = viewport()->size();
    const QSize hint = content->sizeHint().expandedTo(QSize(0, 0));
    int width = scrolls_horizontally() ? std::max(hint.width(), room.width()) : room.width();
    int height = room.height();
    if (scrolls_vertically()) {
        const int natural =
            content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
        height = std::max(natural, room.height());
    }
    if (content->size() != QSize(width, height)) content->resize(width, height);
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && (watched == viewport() || watched == widget())) {
        fit_content();
    }
    return QScrollArea::eventFilter(watched, event);
}

void ScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fit_content();
}

void ScrollView::keyPressEvent(QKeyEvent* event) {
    // Keys belong to the focused widget and the window's listeners, never to scrolling.
    event->ignore();
}

QSize ScrollView::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return {0, 0};
    return content->sizeHint().expandedTo(QSize(0, 0));
}

QSize ScrollView::minimumSizeHint() const { return {0, 0}; }

bool ScrollView::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int ScrollView::heightForWidth(int width) const {
    return widget() ? widget()->heightForWidth(width) : 0;
}

} // namespace tarvex_toolkit::controls
