#include "controls/pick_list_widget.hpp"

#include "controls/painting.hpp"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <variant>

namespace tarvex_toolkit::controls {

namespace {
constexpr qreal kHandleWidth = 10;
constexpr qreal kHandleGap = 8;

// A gradient shows as its first stop: popup rows take one colour.
QColor solid(const element::Background& background, const element::Color& fallback) {
    if (const auto* colour = std::get_if<element::Color>(&background)) return to_qcolor(*colour);
    const auto& stops = std::get<element::LinearGradient>(background).stops;
    return to_qcolor(stops.empty() ? fallback : stops.front().color);
}

// Every role the popup's frame, list and rows read, so none falls back to the desktop's.
QPalette menu_palette(QPalette colours, const element::MenuStyle& menu) {
    const QColor background = solid(menu.background, element::Color::black());
    const QColor text = to_qcolor(menu.text_color);
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button}) {
        colours.setColor(role, background);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, text);
    }
    colours.setColor(QPalette::Highlight, solid(menu.selected_background, menu.text_color));
    colours.setColor(QPalette::HighlightedText, to_qcolor(menu.selected_text_color));
    return colours;
}
} // namespace

PickListWidget::PickListWidget(QWidget* parent) : QComboBox(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QComboBox::activated, this, [this](int index) {
        show_selected();
        emit picked(index);
    });
}

void PickListWidget::set_props(const element::PickListProps& props) {
    const bool options_changed = props.options != props_.options;
    const bool resized = options_changed || props.text_size != props_.text_size ||
                         props.font != props_.font || props.padding != props_.padding ||
                         props.placeholder != props_.placeholder;
    props_ = props;
    setEnabled(props.on_select || props.on_select_index);
    if (options_changed) {
        const QSignalBlocker quiet(this);
        clear();
        for (const std::string& option : props.options) {
            addItem(QString::fromStdString(option));
        }
    }
    if (resized) {
        size_hint_.reset();
        setFont(font_for(parentWidget() ? parentWidget()->font() : font(), props.font,
                         props.text_size));
        updateGeometry();
    }
    show_selected();
    update();
}

void PickListWidget::show_selected() {
    const QSignalBlocker quiet(this);
    int index = -1;
    if (props_.selected_index && *props_.selected_index < props_.options.size()) {
        index = static_cast<int>(*props_.selected_index);
    } else if (props_.selected) {
        const auto at = std::ranges::find(props_.options, *props_.selected);
        if (at != props_.options.end()) index = static_cast<int>(at - props_.options.begin());
    }
    setCurrentIndex(index);
}

element::PickListStatus PickListWidget::status() const {
    if (open_) return element::PickListStatus::Open;
    if (underMouse()) return element::PickListStatus::Hovered;
    return element::PickListStatus::Idle;
}

QSize PickListWidget::sizeHint() const {
    if (size_hint_) return *size_hint_;
    const QFontMetricsF metrics(font());
    qreal widest = metrics.horizontalAdvance(QString::fromStdString(props_.placeholder));
    for (const std::string& option : props_.options) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(option)));
    }
    const qreal width = widest + kHandleGap + kHandleWidth + props_.padding.horizontal();
    const qreal height = metrics.height() + props_.padding.vertical();
    size_hint_ = QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    return *size_hint_;
}

void PickListWidget::changeEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange) size_hint_.reset();
    // The combo box answers a new style or font by restyling its popup, which makes the popup;
    // until the first opening there is none, and that opening takes the style and font as
    // they are then.
    if (!delegate_set_ && (type == QEvent::StyleChange || type == QEvent::FontChange)) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

QSize PickListWidget::minimumSizeHint() const { return {0, 0}; }

void PickListWidget::paintEvent(QPaintEvent*) {
    const element::PickListLook& look = props_.style->look(status());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_box(painter, rect(), look.background, look.border);
    const element::Padding& padding = props_.padding;
    const QRectF inner =
        QRectF(rect()).adjusted(padding.left, padding.top, -padding.right, -padding.bottom);
    const bool chosen = currentIndex() >= 0;
    painter.setPen(to_qcolor(chosen ? look.text_color : look.placeholder_color));
    const QString shown = chosen ? currentText() : QString::fromStdString(props_.placeholder);
    painter.drawText(inner.adjusted(0, 0, -(kHandleWidth + kHandleGap), 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    const QPointF tip(inner.right() - kHandleWidth / 2, inner.center().y() + kHandleWidth / 4);
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(-kHandleWidth / 2, -kHandleWidth / 2));
    arrow.lineTo(tip + QPointF(kHandleWidth / 2, -kHandleWidth / 2));
    arrow.lineTo(tip);
    arrow.closeSubpath();
    painter.fillPath(arrow, to_qcolor(look.handle_color));
}

void PickListWidget::showPopup() {
    open_ = true;
    // Set at the first opening, not at construction: the delegate makes the popup's nine
    // widgets, which every whole-window draw then walks, hidden, for each list never opened.
    if (!delegate_set_) {
        // The menu-style delegate of some desktop styles paints rows in the menu's own colours.
        setItemDelegate(new QStyledItemDelegate(this));
        view()->window()->setFont(font());
        delegate_set_ = true;
    }
    const QPalette colours = menu_palette(view()->palette(), props_.style->menu);
    view()->setPalette(colours);
    // The popup is a window of its own and inherits nothing from the pick list.
    if (QWidget* frame = view()->window(); frame != window()) frame->setPalette(colours);
    QComboBox::showPopup();
    update();
}

void PickListWidget::hidePopup() {
    QComboBox::hidePopup();
    open_ = false;
    update();
}

void PickListWidget::keyPressEvent(QKeyEvent* event) {
    // Not focusable; keys that still arrive belong to the window.
    event->ignore();
}

} // namespace tarvex_toolkit::controls
