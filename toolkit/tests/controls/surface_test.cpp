#include "controls/surface.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvex_toolkit::controls {
namespace {

// A window's content: one colour, counting its paints.
class Content : public QWidget {
public:
    using QWidget::QWidget;
    QColor color = Qt::red;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), color);
    }
};

void settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

element::ContainerStyle dimming(bool frozen) {
    return {.background = element::Color::rgba(0, 0, 0.2, 0.55), .frozen = frozen};
}

// The colour a translucent backdrop gives `under`, worked out as Qt paints it.
QRgb dimmed(QColor under) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(under);
    Surface box;
    box.resize(1, 1);
    box.set_style(dimming(false));
    box.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixel(0, 0);
}

QRgb on_screen(QWidget& window, QPoint at) {
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().pixel(at);
}

// A frozen backdrop over a shown window looks as a translucent one does, in the window and in
// a picture of it, without the window beneath being painted again; what changes beneath shows
// once it goes.
TEST(FrozenSurface, DimsTheWindowsLastFrameWithoutPaintingItAgain) {
    QWidget window;
    window.resize(200, 120);
    auto* content = new Content(&window);
    content->resize(window.size());
    window.show();
    settle();
    ASSERT_GT(content->paints, 0);

    auto* backdrop = new Surface(&window);
    backdrop->setGeometry(20, 10, 150, 100);
    backdrop->set_style(dimming(true));
    const int paints = content->paints;
    backdrop->show();
    settle();
    EXPECT_EQ(content->paints, paints) << "what lies beneath is taken, not painted";
    EXPECT_EQ(on_screen(window, {50, 50}), dimmed(Qt::red));
    EXPECT_EQ(on_screen(window, {5, 5}), QColor(Qt::red).rgb()) << "outside the box";
    EXPECT_EQ(window.grab().toImage().pixel(50, 50), dimmed(Qt::red));

    // Drawn once: a repaint of the box shows the same layer.
    backdrop->update();
    settle();
    EXPECT_EQ(on_screen(window, {50, 50}), dimmed(Qt::red));

    content->color = Qt::blue;
    delete backdrop;
    settle();
    EXPECT_EQ(on_screen(window, {50, 50}), QColor(Qt::blue).rgb());
}

// Shown with its window, or resized, a frozen backdrop has no last frame to take: it paints what
// lies beneath it itself.
TEST(FrozenSurface, ShownWithItsWindowOrResizedPaintsWhatLiesBeneath) {
    QWidget window;
    window.resize(200, 120);
    auto* content = new Content(&window);
    content->resize(window.size());
    auto* backdrop = new Surface(&window);
    backdrop->setGeometry(20, 10, 150, 100);
    backdrop->set_style(dimming(true));
    window.show();
    settle();
    EXPECT_EQ(on_screen(window, {50, 50}), dimmed(Qt::red));

    content->color = Qt::green;
    window.resize(240, 140);
    content->resize(window.size());
    backdrop->resize(200, 120);
    settle();
    EXPECT_EQ(on_screen(window, {210, 120}), dimmed(Qt::green));
}

} // namespace
} // namespace tarvex_toolkit::controls
