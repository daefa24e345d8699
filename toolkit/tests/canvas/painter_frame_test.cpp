/*
 * Checks painted output by comparing images pixel for pixel, with no tolerance. A Draw callback
 * runs either straight against a PainterFrame over an image, or inside a CanvasWidget program that
 * is then rendered. Both routes start from a black image of the same size and format, so plain
 * QImage equality decides the replay test. The stroke and fill tests use the direct route alone,
 * comparing dash lists with a solid line and probing one pixel.
 */
#include "canvas/painter_frame.hpp"

#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"
#include "canvas/stamp_cache.hpp"
#include "canvas/text_cache.hpp"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

constexpr int kSide = 120;

using Draw = std::function<void(Frame&)>;

/// `draw` painted straight through a painter frame, as a program drew before frames were
/// recorded.
QImage drawn_directly(const Draw& draw) {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Declared before the painter and the frame, so both caches outlive them. Each call starts
    // with fresh ones, so no image depends on what an earlier call drew.
    detail::TextCache texts;
    detail::StampCache stamps;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(image.rect());
    PainterFrame frame(painter, {kSide, kSide}, texts, stamps);
    draw(frame);
    return image;
}

/// `draw` recorded by a canvas and replayed by its paint.
QImage replayed(const Draw& draw) {
    struct None {};
    Program<None, None> program;
    program.draw = [draw](const None&, Frame& frame, Rectangle, std::optional<Point>) {
        draw(frame);
    };
    CanvasWidget canvas;
    canvas.resize(kSide, kSide);
    canvas.set_program(erase(std::move(program)));
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // DrawChildren without DrawWindowBackground keeps the widget's background off the image, so
    // the black fill above stays the base, as in drawn_directly.
    canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(PainterFrameReplay, PaintsWhatTheProgramDrawnStraightAwayWould) {
    const Draw draw = [](Frame& f) {
        f.push();
        f.translate({60, 60});
        f.rotate(0.7F);
        f.scale(1.3F);
        f.push_clip({-30, -25, 55, 45});
        f.set_opacity(0.8F);
        f.fill(Path::rounded_rectangle({-40, -20, 70, 35}, Radius::all(6)),
               Gradient{.start = {-40, 0},
                        .end = {30, 0},
                        .stops = {{0, Color::rgb(1, 0.5, 0)}, {1, Color::rgb(0, 0.4, 1)}}});
        f.stroke(Path::circle({0, 0}, 18),
                 {.paint = Color::white(), .width = 3, .dash = {4, 3}, .dash_offset = 1});
        f.fill_text({.content = "gate",
                     .position = {0, 0},
                     .color = Color::white(),
                     .size = 11,
                     .align_x = Alignment::Center,
                     .align_y = Alignment::Center});
        f.pop_clip();
        f.pop();
        // After the pop only this scale applies: the stamps below land at (25, 100), (35.75,
        // 102.75) and (49.25, 100.5), so two of them sit on fractions of a pixel.
        f.scale(2.5F);
        f.fill_text({.content = "map", .position = {4, 4}, .size = 6});
        const std::vector<Point> at{{10, 40}, {14.3F, 41.1F}, {19.7F, 40.2F}};
        f.draw_stamps({.path = Path::circle({0, 0}, 1.5F), .fill = Color::rgb(0.3, 0.8, 0.4)}, at);
    };
    EXPECT_EQ(replayed(draw), drawn_directly(draw));
}

TEST(PainterFrameStroke, DashesOnlyWithAPatternAndDrawsOtherListsSolid) {
    const auto line = [](std::vector<float> dash) {
        return drawn_directly([dash](Frame& f) {
            f.stroke(Path::line({10, 60}, {110, 60}),
                     {.paint = Color::white(), .width = 2, .dash = dash});
        });
    };
    const QImage solid = line({});
    // Proves that a valid pattern changes the picture; otherwise the equalities below would also
    // hold if dashes were never drawn.
    EXPECT_NE(line({5, 5}), solid);
    struct Case {
        std::string name;
        std::vector<float> dash;
    };
    for (const Case& c : std::vector<Case>{{"an odd count", {5, 5, 5}},
                                           {"a negative length", {5, -1}},
                                           {"nothing at all", {0, 0}},
                                           {"not a number", {5, std::nanf("")}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line(c.dash), solid);
    }
}

TEST(PainterFrameFill, FillsOverlappingPartsOfAPathRatherThanCuttingThemOut) {
    const QImage both = drawn_directly([](Frame& f) {
        Path path = Path::rectangle({10, 10, 60, 60});
        path.add(Path::Rect{{40, 40, 60, 60}});
        f.fill(path, Color::white());
    });
    // The squares span 10 to 70 and 40 to 100 on both axes, so (55, 55) lies in both. An odd-even
    // fill would leave it black.
    EXPECT_EQ(both.pixelColor(55, 55), QColor(255, 255, 255));
}

} // namespace
} // namespace tarvex_toolkit::canvas
