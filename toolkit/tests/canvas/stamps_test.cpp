#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

constexpr int kWidth = 200;
constexpr int kHeight = 150;

/// Draws `draw` under a scale of `scale` into a `ratio` image on a dark background.
QImage render(const std::function<void(Frame&)>& draw, float scale, qreal ratio) {
    struct None {};
    Program<None, None> program;
    program.draw = [draw, scale](const None&, Frame& frame, Rectangle, std::optional<Point>) {
        frame.push();
        frame.scale(scale);
        draw(frame);
        frame.pop();
    };
    CanvasWidget widget;
    widget.resize(kWidth, kHeight);
    widget.set_program(erase(std::move(program)));
    QImage image(static_cast<int>(kWidth * ratio), static_cast<int>(kHeight * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(24, 24, 30));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The largest difference of any channel of any pixel.
int largest_difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

/// Places spread over the canvas at uneven fractions of a pixel, some half off its edges,
/// and one far away.
std::vector<Point> places(float scale) {
    std::vector<Point> at;
    for (int i = 0; i < 60; ++i) {
        at.push_back({(-4 + static_cast<float>(i % 10) * 22.37F) / scale,
                      (-3 + static_cast<float>(i / 10) * 27.13F) / scale});
    }
    at.push_back({1e30F, -1e30F});
    return at;
}

TEST(CanvasStamps, LandAsTheirFillsAndStrokesWouldToAQuarterPixel) {
    const Stamp room{.path =
                         Path::rounded_rectangle({-0.25F, -0.25F, 0.5F, 0.5F}, Radius::all(0.1F)),
                     .fill = Color::rgb(0.42, 0.55, 0.69),
                     .outline = Stroke{.paint = Color{0, 0, 0, 0.3F}, .width = 2}};
    const Stamp marker{.path = Path::polygon({{0, -0.1F}, {-0.1F, 0.1F}, {0.1F, 0.1F}}),
                       .fill = Color{1, 1, 1, 0.5F}};
    struct Case {
        float scale;
        qreal ratio;
    };
    for (const Case& c : {Case{40, 1}, Case{13.7F, 1}, Case{2, 1}, Case{40, 2}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " ratio " << c.ratio);
        const std::vector<Point> at = places(c.scale);
        const QImage stamped = render(
            [&](Frame& frame) {
                frame.draw_stamps(room, at);
                frame.draw_stamps(marker, at);
            },
            c.scale, c.ratio);
        const QImage direct = render(
            [&](Frame& frame) {
                for (const Stamp* stamp : {&room, &marker}) {
                    for (const Point& p : at) {
                        const Path moved = stamp->path.translated({p.x, p.y});
                        frame.fill(moved, stamp->fill);
                        if (stamp->outline) frame.stroke(moved, *stamp->outline);
                    }
                }
            },
            c.scale, c.ratio);
        // An eighth of a pixel off at most: an edge between colours 150 apart moves by 19.
        EXPECT_LE(largest_difference(stamped, direct), 40);
        // Drawn at all: the rooms' fill shows.
        EXPECT_NE(largest_difference(stamped, render([](Frame&) {}, c.scale, c.ratio)), 0);
    }
}

TEST(CanvasLines, StrokeInOneGoAsOneStrokeEachWould) {
    std::vector<Line> lines;
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(i % 8) * 0.6F + 0.13F;
        const float y = static_cast<float>(i / 8) * 0.7F + 0.31F;
        lines.push_back({{x, y}, {x + 0.45F, y + static_cast<float>(i % 3) * 0.2F}});
    }
    const Stroke solid{.paint = Color{0.64F, 0.64F, 0.64F, 1}, .width = 1};
    Stroke dashed = solid;
    dashed.dash = {0.16F, 0.1F};
    for (const Stroke& stroke : {solid, dashed}) {
        const QImage batched = render([&](Frame& f) { f.stroke_lines(lines, stroke); }, 40, 1);
        const QImage each = render(
            [&](Frame& f) {
                for (const Line& l : lines)
                    f.stroke(Path::line(l.from, l.to), stroke);
            },
            40, 1);
        EXPECT_LE(largest_difference(batched, each), 2) << "dashed " << !stroke.dash.empty();
        EXPECT_NE(largest_difference(batched, render([](Frame&) {}, 40, 1)), 0);
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
