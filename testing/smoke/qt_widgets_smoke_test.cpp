/*
 * Draws a label into an image and counts the pixels that are not white, which shows that fonts and
 * rendering work; a QApplication must already exist.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(QtWidgetsSmoke, LabelRendersItsTextOffscreen) {
    ASSERT_NE(QApplication::instance(), nullptr);
    QLabel label("Welcome to the game");
    // Fixed colours keep the theme's background from being counted as ink.
    label.setStyleSheet("QLabel { background: white; color: black; }");
    label.adjustSize();
    ASSERT_GT(label.width(), 0);
    ASSERT_GT(label.height(), 0);

    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);

    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ++inked;
        }
    }
    // Glyphs of a 19-character text cover far more than a handful of pixels.
    EXPECT_GT(inked, 50);
}

} // namespace
