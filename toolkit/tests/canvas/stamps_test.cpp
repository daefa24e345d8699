#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

constexpr int kWidth = 200;
constexpr int kHeight = 150;

/// Draws `draw` under a scale of `scale` into a `ratio` image on a dark background; only
/// `region` of the widget when given.
QImage render(const std::function<void(Frame&)>& draw, float scale, qreal ratio,
              const QRegion& region = {}) {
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
    // The region's corner goes where it is on the widget.
    widget.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

/// The widget in two halves: the painter's clip is no single rectangle, so nothing is
/// painted straight onto the image.
QRegion halves() {
    return QRegion(0, 0, kWidth / 2, kHeight) +
           QRegion(kWidth / 2, 0, kWidth - kWidth / 2, kHeight);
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

/// Large rooms overlapping, some half off the canvas, and a translucent panel, under a clip.
void draw_large_stamps(Frame& frame) {
    const Stamp room{.path =
                         Path::rounded_rectangle({-0.25F, -0.25F, 0.5F, 0.5F}, Radius::all(0.1F)),
                     .fill = Color{0.42F, 0.55F, 0.69F, 1},
                     .outline = Stroke{.paint = Color{0, 0, 0, 0.3F}, .width = 2}};
    const Stamp panel{.path = Path::rectangle({0, 0, 2, 1.5F}),
                      .fill = Color{0.14F, 0.19F, 0.24F, 0.7F},
                      .outline = Stroke{.paint = Color{0.35F, 0.47F, 0.56F, 1}, .width = 2}};
    std::vector<Point> at;
    for (int i = 0; i < 40; ++i) {
        at.push_back({-0.2F + static_cast<float>(i % 8) * 0.61F + 0.013F * static_cast<float>(i),
                      -0.1F + static_cast<float>(i / 8) * 0.83F});
    }
    frame.push_clip({0.4F, 0.3F, 4.2F, 3.1F});
    frame.draw_stamps(room, at);
    frame.draw_stamps(panel, std::span(at).subspan(0, 12));
    frame.pop_clip();
}

TEST(CanvasStamps, PaintedStraightOntoTheImageAsThePainterWouldDrawThem) {
    const QImage straight = render(draw_large_stamps, 40, 1);
    EXPECT_LE(largest_difference(straight, render(draw_large_stamps, 40, 1, halves())), 2);
    EXPECT_NE(largest_difference(straight, render([](Frame&) {}, 40, 1)), 0);
}

// A stamp wholly inside is painted a row at a time without cutting; one that a clip cuts, a
// run at a time within it. Both give the very same pixels, whatever the phase, the clip's side
// or the stamp's alpha: opaque, translucent, and a ring whose hole shows what is under it.
TEST(CanvasStamps, PaintedWholeExactlyAsWhenAClipCutsThem) {
    const Stamp opaque{.path =
                           Path::rounded_rectangle({-0.3F, -0.3F, 0.6F, 0.6F}, Radius::all(0.1F)),
                       .fill = Color{0.42F, 0.55F, 0.69F, 1},
                       .outline = Stroke{.paint = Color{0, 0, 0, 0.3F}, .width = 2}};
    const Stamp translucent{.path = Path::circle({0, 0}, 0.35F),
                            .fill = Color{1, 0.8F, 0.2F, 0.45F}};
    const Stamp ring{.path = Path::circle({0, 0}, 0.3F),
                     .fill = Color{0, 0, 0, 0},
                     .outline = Stroke{.paint = Color{0.9F, 0.3F, 0.3F, 1}, .width = 3}};
    // Every quarter-pixel phase, spread over the canvas, overlapping their neighbours.
    std::vector<Point> at;
    for (int i = 0; i < 64; ++i) {
        at.push_back({0.3F + static_cast<float>(i % 8) * 0.58F + static_cast<float>(i % 4) / 160,
                      0.3F + static_cast<float>(i / 8) * 0.45F + static_cast<float>(i / 16) / 160});
    }
    // Edges on whole pixels at this scale, so the cut stamps are painted straight too.
    constexpr float kScale = 40;
    const Rectangle cut{0.5F, 0.625F, 3.375F, 2.125F};
    const QRect inside(20, 25, 135, 85);
    const auto draw = [&](std::optional<Rectangle> clip) {
        return [&, clip](Frame& frame) {
            if (clip) frame.push_clip(*clip);
            for (const Stamp* stamp : {&opaque, &translucent, &ring})
                frame.draw_stamps(*stamp, at);
            if (clip) frame.pop_clip();
        };
    };
    const QImage whole = render(draw(std::nullopt), kScale, 1);
    const QImage clipped = render(draw(cut), kScale, 1);
    const QImage blank = render([](Frame&) {}, kScale, 1);
    int differing = 0;
    int painted = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            differing += whole.pixel(x, y) != clipped.pixel(x, y);
            painted += whole.pixel(x, y) != blank.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, inside.width() * inside.height() / 2);
}

TEST(CanvasStamps, StraightPaintingKeepsToTheRegionBeingPainted) {
    const Stroke line{.paint = Color{0.64F, 0.64F, 0.64F, 1}, .width = 1};
    std::vector<Line> lines;
    for (int i = 0; i < 12; ++i) {
        const float at = 0.2F + static_cast<float>(i) * 0.4F;
        lines.push_back({{0, at}, {5, at}});
        lines.push_back({{at, 0}, {at, 3.7F}});
    }
    const auto draw = [&](Frame& frame) {
        draw_large_stamps(frame);
        frame.stroke_lines(lines, line);
    };
    const QImage whole = render(draw, 40, 1);
    const QImage blank = render([](Frame&) {}, 40, 1);
    // One rectangle (painted straight, cut to it) and an L of two (left to the painter).
    for (const QRegion& region :
         {QRegion(30, 20, 90, 70), QRegion(30, 20, 90, 70) + QRegion(30, 90, 150, 40)}) {
        const QImage part = render(draw, 40, 1, region);
        int inside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb expected =
                    region.contains(QPoint(x, y)) ? whole.pixel(x, y) : blank.pixel(x, y);
                ASSERT_EQ(part.pixel(x, y), expected) << "at " << x << ", " << y;
                inside += region.contains(QPoint(x, y)) && expected != blank.pixel(x, y);
            }
        }
        EXPECT_GT(inside, 1000);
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

TEST(CanvasLines, AlongAnAxisCoverPixelsAsTheHairlineWould) {
    // Lines along both axes at many fractions of a pixel, short and long, either way round,
    // on and off the canvas's edges and far beyond them, some meeting the clip's.
    std::vector<Line> lines;
    for (int i = 0; i < 48; ++i) {
        const float f = static_cast<float>(i) / 48;
        const float a = 2 + static_cast<float>(i % 6) * 30 + f;
        const float b = 3 + static_cast<float>(i / 6) * 17 + 0.37F * f;
        const float length = i % 5 == 0 ? 0.4F : 3.3F + static_cast<float>(i % 4) * 7.9F;
        if (i % 2 == 0) {
            lines.push_back({{a / 10, b / 10}, {(a + length) / 10, b / 10}});
            lines.push_back(
                {{(b + 40) / 10, (a - 20) / 10}, {(b + 40) / 10, (a - 20 - length) / 10}});
        } else {
            lines.push_back({{(a + length) / 10, b / 10}, {a / 10, b / 10}});
            lines.push_back(
                {{(b + 40) / 10, (a + 5) / 10}, {(b + 40) / 10, (a + 5 + length) / 10}});
        }
    }
    lines.push_back({{-1e6F, 7.35F}, {1e6F, 7.35F}});
    lines.push_back({{12.5F, -1e7F}, {12.5F, 3e7F}});
    lines.push_back({{-3, 2}, {0.6F, 2}});
    const Stroke translucent{.paint = Color{0.64F, 0.7F, 0.5F, 0.6F}, .width = 1};
    for (const bool clipped : {false, true}) {
        const auto draw = [&](Frame& f, bool batched) {
            if (clipped) f.push_clip({1.05F, 0.72F, 15.3F, 10.1F});
            if (batched) {
                f.stroke_lines(lines, translucent);
            } else {
                for (const Line& l : lines)
                    f.stroke(Path::line(l.from, l.to), translucent);
            }
            if (clipped) f.pop_clip();
        };
        const QImage batched = render([&](Frame& f) { draw(f, true); }, 10, 1);
        const QImage each = render([&](Frame& f) { draw(f, false); }, 10, 1);
        EXPECT_LE(largest_difference(batched, each), 2) << "clipped " << clipped;
        EXPECT_NE(largest_difference(batched, render([](Frame&) {}, 10, 1)), 0);
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
