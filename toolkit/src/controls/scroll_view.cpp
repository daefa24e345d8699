/*
 * Scrolls one content widget whose size is set here, as the scroll area's own resizing is off.
 * fit_content derives that size from the viewport and the content's hints, and runs on new props,
 * new content, a resize and the layout requests caught by eventFilter. When the content's hints
 * change, the parent layout is told as well. The bar's signals keep at_end_ and following_end_,
 * which hold the view at the bottom while content grows. Bar sizes apply at once, style sheets
 * when a bar shows.
 */
#include "controls/scroll_view.hpp"

#include "flex/flex_layout.hpp"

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
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Moves by the user count too: with a maximum of 500, going from 500 to 480 clears both
        // flags and ends the following.
        at_end_ = value >= bar->maximum();
        if (!at_end_) following_end_ = false;
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // When the range grows the value has not moved yet, so at_end_ still tells where the view
        // stood before. At 500 of 500, a new maximum of 700 moves the bar to 700; from 480 it
        // stays.
        const bool anchored = props_.vertical.anchor == element::Anchor::End || following_end_;
        if (anchored && at_end_) bar->setValue(maximum);
    });
    bar->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    // The props are compared with themselves here and would count as unchanged; has_props_, still
    // false, is what makes this first call size the bars.
    set_props(props_);
}

bool ScrollView::scrolls_vertically() const {
    return props_.direction != element::ScrollDirection::Horizontal;
}

bool ScrollView::scrolls_horizontally() const {
    return props_.direction != element::ScrollDirection::Vertical;
}

namespace {
QString rgba(const element::Color& color) {
    // Colour channels are scaled to 0 to 255 and cut, so 0.5 becomes 127; alpha stays a fraction.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(static_cast<int>(color.r * 255))
        .arg(static_cast<int>(color.g * 255))
        .arg(static_cast<int>(color.b * 255))
        .arg(static_cast<double>(color.a));
}

// Reduces a background to one colour: a gradient gives its first stop, and no background or a
// gradient without stops gives transparent.
element::Color solid(const std::optional<element::Background>& background) {
    if (!background) return element::Color::transparent();
    if (const auto* color = std::get_if<element::Color>(&*background)) return *color;
    const auto& stops = std::get<element::LinearGradient>(*background).stops;
    return stops.empty() ? element::Color::transparent() : stops.front().color;
}

// The bars as a style sheet: the rail, and a scroller narrower than the rail when asked,
// one look per status.
QString bar_sheet(const element::ScrollableStyle& style, const element::Scrollbar& bar,
                  bool vertical) {
    const QString kind = vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    // Half the difference on each side: a rail of 10 with a scroller of 6 gives 2. A scroller
    // wider than the rail gives 0, not a negative margin.
    const int inset =
        std::max(0, static_cast<int>(std::lround((bar.width - bar.scroller_width) / 2)));
    auto handle = [&](const element::ScrollbarLook& look, const QString& state) {
        return QStringLiteral("QScrollBar::handle:%1%2 { background: %3; border-radius: %4px; "
                              "margin: %5px; min-%6: 32px; }")
            .arg(kind, state, rgba(look.scroller))
            .arg(static_cast<double>(look.scroller_border.radius.top_left))
            .arg(inset)
            .arg(vertical ? QStringLiteral("height") : QStringLiteral("width"));
    };
    // The order of the handle rules matters: a dragged handle is also hovered, and of two equally
    // specific rules the later wins. The last rules remove the arrow buttons and leave the rail
    // visible beside the handle.
    return QStringLiteral("QScrollBar:%1 { background: %2; border: none; margin: %3px; }")
               .arg(kind, rgba(solid(style.idle.rail)))
               .arg(static_cast<double>(bar.margin)) +
           handle(style.idle, {}) + handle(style.hovered, QStringLiteral(":hover")) +
           handle(style.dragged, QStringLiteral(":pressed")) +
           QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}
} // namespace

// Works on any scroll area and sets sheets and sizes together. A width that rounds to 0 still
// gives a bar of 1 pixel.
void style_scroll_bars(QAbstractScrollArea& area, const element::ScrollableStyle& style,
                       const element::Scrollbar& vertical, const element::Scrollbar& horizontal) {
    area.verticalScrollBar()->setStyleSheet(bar_sheet(style, vertical, true));
    area.horizontalScrollBar()->setStyleSheet(bar_sheet(style, horizontal, false));
    area.verticalScrollBar()->setFixedWidth(
        std::max(1, static_cast<int>(std::lround(vertical.width))));
    area.horizontalScrollBar()->setFixedHeight(
        std::max(1, static_cast<int>(std::lround(horizontal.width))));
}

void ScrollView::set_props(const element::ScrollableProps& props) {
    const bool restyled = !has_props_ || !(props.style == props_.style) ||
                          !(props.vertical == props_.vertical) ||
                          !(props.horizontal == props_.horizontal);
    has_props_ = true;
    props_ = props;
    if (restyled) {
        // The sizes now, as they shape the viewport; the sheets once a bar shows.
        verticalScrollBar()->setFixedWidth(
            std::max(1, static_cast<int>(std::lround(props.vertical.width))));
        horizontalScrollBar()->setFixedHeight(
            std::max(1, static_cast<int>(std::lround(props.horizontal.width))));
        // Applied straight away if a bar is showing, else by eventFilter when one appears.
        bars_unstyled_ = true;
        style_shown_bars();
    }
    setVerticalScrollBarPolicy(scrolls_vertically() ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(scrolls_horizontally() ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    fit_content();
}

void ScrollView::set_content(QWidget* content) {
    if (widget() == content) return;
    // setWidget deletes the widget it replaces; taking it out first leaves the old content alive
    // and in its owner's hands.
    if (widget()) takeWidget();
    if (!content) return;
    setWidget(content);
    content->installEventFilter(this);
    // Qt does not show content added to an area that is already visible.
    content->show();
    fit_content();
    tell_parent_of_new_hints();
}

void ScrollView::fit_content() {
    QWidget* content = widget();
    if (!content) return;
    const QSize room = viewport()->size();
    const QSize hint = flex::natural_hint(*content).expandedTo(QSize(0, 0));
    // The width comes first because the height may depend on it. In a room of 300 by 200 with
    // vertical scrolling, content that needs 450 at width 300 becomes 300 by 450. With horizontal
    // scrolling too, a hint of 500 makes it 500 wide, and the height is asked for at 500.
    int width = scrolls_horizontally() ? std::max(hint.width(), room.width()) : room.width();
    int height = room.height();
    if (scrolls_vertically()) {
        const int natural =
            content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
        // Content shorter than the room is stretched to fill it.
        height = std::max(natural, room.height());
    }
    if (content->size() != QSize(width, height)) content->resize(width, height);
}

void ScrollView::tell_parent_of_new_hints() {
    const QWidget* content = widget();
    // The -1 stands for a height that does not depend on the width, which keeps it apart from a
    // real height of 0.
    const Hints now{.size = sizeHint(),
                    .height_at_width = content && content->hasHeightForWidth()
                                           ? content->heightForWidth(width())
                                           : -1};
    if (now == hints_) return;
    hints_ = now;
    // This area's hints are its content's, but the content is no item of the parent's layout:
    // unless told, that layout keeps the old height and content grown within scrolls.
    updateGeometry();
}

void ScrollView::style_shown_bars() {
    if (!bars_unstyled_) return;
    // isVisibleTo asks whether a bar would show along with this area, so the answer holds even
    // while the window is hidden.
    if (!verticalScrollBar()->isVisibleTo(this) && !horizontalScrollBar()->isVisibleTo(this)) {
        return;
    }
    // Cleared before the sheets are set, so a Show event raised by the restyling would find
    // nothing left to do.
    bars_unstyled_ = false;
    style_scroll_bars(*this, *props_.style, props_.vertical, props_.horizontal);
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        style_shown_bars();
    }
    // The content gets a layout request when something inside it changed, the viewport when the
    // content's own geometry did. The event is only observed and still goes on to the base class.
    if (event->type() == QEvent::LayoutRequest && (watched == viewport() || watched == widget())) {
        fit_content();
        if (watched == widget()) tell_parent_of_new_hints();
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

void ScrollView::scroll(element::ScrollStep step) {
    QScrollBar* bar = verticalScrollBar();
    switch (step) {
    case element::ScrollStep::PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case element::ScrollStep::PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case element::ScrollStep::ToStart:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    case element::ScrollStep::ToEnd:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        // From now on growth is followed whatever the anchor, until the bar leaves the end.
        following_end_ = true;
        return;
    }
}

QSize ScrollView::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return {0, 0};
    // A widget without a hint may give -1 by -1; the parts are raised to 0.
    return flex::natural_hint(*content).expandedTo(QSize(0, 0));
}

// Lets the parent layout make this area smaller than its content, which is when scrolling is
// needed.
QSize ScrollView::minimumSizeHint() const { return {0, 0}; }

bool ScrollView::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int ScrollView::heightForWidth(int width) const {
    return widget() ? widget()->heightForWidth(width) : 0;
}

} // namespace tarvex_toolkit::controls
