#include "runner/window_host.hpp"

#include "controls/painting.hpp"
#include "controls/window_frame.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace tarvex_toolkit::runner {

namespace {
QSize to_qsize(element::Size size) {
    return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

bool knows_positions() {
    // Wayland keeps window positions from clients.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

WindowHost::WindowHost(window::WindowId id, const window::Settings& settings, Listener& listener,
                       reconcile::Reconciler::Publish publish)
    : QWidget(nullptr), id_(id), listener_(&listener), reconciler_(*this, std::move(publish)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = Qt::Window;
    if (settings.decorations == window::Decorations::None) flags |= Qt::FramelessWindowHint;
    if (!settings.minimizable) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    setWindowFlags(flags);
    if (settings.transparent) setAttribute(Qt::WA_TranslucentBackground);
    resize(to_qsize(settings.size));
    if (settings.min_size) setMinimumSize(to_qsize(*settings.min_size));
    if (settings.max_size) setMaximumSize(to_qsize(*settings.max_size));
    if (!settings.resizable) setFixedSize(to_qsize(settings.size));
    if (settings.position) {
        move(static_cast<int>(std::lround(settings.position->x)),
             static_cast<int>(std::lround(settings.position->y)));
    }
    setFocusPolicy(Qt::NoFocus);
    setProperty(controls::kWindowIdProperty, QVariant::fromValue<qulonglong>(id.value));
    controls::window_frame(*this);
}

void WindowHost::set_title(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

void WindowHost::set_style(const window::WindowStyle& style) {
    if (style_ == style) return;
    style_ = style;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, controls::to_qcolor(style.background));
    colours.setColor(QPalette::WindowText, controls::to_qcolor(style.text));
    colours.setColor(QPalette::Text, controls::to_qcolor(style.text));
    colours.setColor(QPalette::ButtonText, controls::to_qcolor(style.text));
    setPalette(colours);
    setAutoFillBackground(true);
}

std::optional<element::Point> WindowHost::position() const {
    if (!knows_positions()) return std::nullopt;
    const QPoint at = pos();
    return element::Point{static_cast<float>(at.x()), static_cast<float>(at.y())};
}

void WindowHost::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (listener_) listener_->close_requested(id_);
}

void WindowHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (listener_)
        listener_->resized(id_, {static_cast<float>(width()), static_cast<float>(height())});
}

void WindowHost::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (listener_) listener_->moved(id_, position());
}

void WindowHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && listener_) {
        listener_->focus_changed(id_, isActiveWindow());
    }
}

void WindowHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (watching_screen_ || !windowHandle()) return;
    watching_screen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
        if (listener_) listener_->rescaled(id_, static_cast<float>(devicePixelRatioF()));
    });
}

void WindowHost::keyPressEvent(QKeyEvent* event) {
    // A key no widget used stays uncaptured for the application's listeners.
    event->ignore();
}

bool WindowHost::focusNextPrevChild(bool) {
    // Tab is the application's to handle (dialogs cycle focus with focus tasks).
    return false;
}

} // namespace tarvex_toolkit::runner
