#include "canvas/paragraph.hpp"

#include "canvas/frame.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "canvas/program.hpp"
#include "support/reconciled_host.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

struct None {};

const ParagraphStyle kStyle{
    .font = Font::with_family("DejaVu Sans Mono"), .size = 14, .line_height = 20};

Paragraph::Spans spans_of(std::vector<std::pair<std::string, std::optional<Color>>> parts) {
    auto spans = std::make_shared<std::vector<Span>>();
    for (auto& [text, color] : parts) {
        spans->push_back({.text = std::move(text), .color = color});
    }
    return spans;
}

enum class Ink { None, Red, Blue, White, Other };

Ink ink_at(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    const int r = c.red();
    const int g = c.green();
    const int b = c.blue();
    if (r < 40 && g < 40 && b < 40) return Ink::None;
    if (r > g + 60 && r > b + 60) return Ink::Red;
    if (b > r + 60 && b > g + 60) return Ink::Blue;
    if (std::abs(r - g) < 20 && std::abs(g - b) < 20) return Ink::White;
    return Ink::Other;
}

/// Paints `paragraph` at (10, 10) on black, the lines showing in `visible` only.
QImage paint(const std::shared_ptr<Paragraph>& paragraph, Rectangle visible) {
    Program<None, None> program;
    program.draw = [paragraph, visible](const None&, Frame& frame, Rectangle bounds,
                                        std::optional<Point>) {
        frame.fill(Path::rectangle(bounds), Color::rgb(0, 0, 0));
        frame.fill_paragraph(*paragraph, {10, 10}, visible);
    };
    testing::ReconciledHost<None> host;
    host.show(canvas<None>(program)
                  .id("canvas")
                  .width(Length::fixed(300))
                  .height(Length::fixed(100))
                  .into());
    return host.reconciler().widget_by_id("canvas")->grab().toImage();
}

/// Whether `ink` shows somewhere in `box` (paragraph coordinates, drawn at (10, 10)), and
/// nowhere outside the boxes of pieces in that colour.
struct InkCheck {
    int inside = 0;
    int outside = 0;
};

InkCheck check_ink(const QImage& image, const Paragraph& paragraph, Ink ink,
                   const std::vector<std::size_t>& pieces) {
    InkCheck result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink_at(image, x, y) != ink) continue;
            bool in_piece = false;
            for (const std::size_t p : pieces) {
                const Rectangle b = paragraph.pieces()[p].bounds;
                // Antialiased edges may spill a pixel past the advance.
                in_piece = in_piece || (x >= 10 + b.x - 1 && x <= 10 + b.x + b.width + 1 &&
                                        y >= 10 + b.y && y < 10 + b.y + b.height);
            }
            ++(in_piece ? result.inside : result.outside);
        }
    }
    return result;
}

TEST(Paragraph, DrawsEachPieceInItsSpansColourWhereItWasLaidOut) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<Color>>> spans;
    };
    const Case cases[] = {
        {"left to right",
         {{"red words ", Color::rgb(1, 0, 0)},
          {"plain ", std::nullopt},
          {"blue at the end", Color::rgb(0, 0, 1)}}},
        // Mixed directions take the piece-by-piece path.
        {"with right to left",
         {{"red שלום ", Color::rgb(1, 0, 0)},
          {"plain ", std::nullopt},
          {"blue עולם end", Color::rgb(0, 0, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Narrow enough that the text wraps onto a second line.
        auto paragraph = std::make_shared<Paragraph>(spans_of(c.spans), kStyle, 150);
        ASSERT_GE(paragraph->line_count(), 2u);
        const QImage image = paint(paragraph, {0, 0, 300, 100});
        std::vector<std::size_t> by_span[3];
        for (std::size_t p = 0; p < paragraph->pieces().size(); ++p) {
            by_span[paragraph->pieces()[p].span].push_back(p);
        }
        const std::pair<Ink, std::size_t> inks[] = {{Ink::Red, 0}, {Ink::White, 1}, {Ink::Blue, 2}};
        for (const auto& [ink, span] : inks) {
            const InkCheck found = check_ink(image, *paragraph, ink, by_span[span]);
            EXPECT_GT(found.inside, 20) << "span " << span;
            EXPECT_EQ(found.outside, 0) << "span " << span;
        }
    }
}

/// What a paragraph draws: each glyph's line, colour, index and position, spaces left out.
std::vector<std::tuple<std::size_t, QRgb, quint32, qreal, qreal>>
drawn_glyphs(const Paragraph& paragraph) {
    std::vector<std::tuple<std::size_t, QRgb, quint32, qreal, qreal>> drawn;
    for (const detail::ParagraphGlyphs::Run& run : paragraph.glyphs().runs) {
        const quint32 space = run.glyphs.rawFont().glyphIndexesForString(QStringLiteral(" "))[0];
        const QList<quint32> indexes = run.glyphs.glyphIndexes();
        const QList<QPointF> positions = run.glyphs.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            if (indexes[i] == space) continue;
            drawn.emplace_back(run.line, run.color.rgba(), indexes[i], positions[i].x(),
                               positions[i].y());
        }
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// Text needing no shaping skips the text layout; what it lays out and draws must not change.
TEST(Paragraph, SimpleShapingLaysOutAndDrawsAsFullShapingForPlainText) {
    const std::vector<std::vector<std::pair<std::string, std::optional<Color>>>> cases = {
        {{"red words ", Color::rgb(1, 0, 0)},
         {"plain ", std::nullopt},
         {"blue at the end", Color::rgb(0, 0, 1)}},
        {{"╔══╗ ", Color::rgb(0, 1, 0)}, {"Ωμέγα Привет café", std::nullopt}},
        {{"averyveryverylongwordthatwraps", Color::rgb(1, 0, 0)}, {"   ", std::nullopt}},
        {},
    };
    ParagraphStyle simple = kStyle;
    simple.shaping = Shaping::Simple;
    for (const auto& spans : cases) {
        SCOPED_TRACE(spans.empty() ? std::string("empty") : spans[0].first);
        for (const float width : {400.0f, 95.0f}) {
            const Paragraph full(spans_of(spans), kStyle, width);
            const Paragraph grid(spans_of(spans), simple, width);
            ASSERT_EQ(grid.line_count(), full.line_count());
            EXPECT_EQ(grid.min_width(), full.min_width());
            ASSERT_EQ(grid.pieces().size(), full.pieces().size());
            for (std::size_t p = 0; p < full.pieces().size(); ++p) {
                EXPECT_EQ(grid.pieces()[p].span, full.pieces()[p].span);
                EXPECT_EQ(grid.pieces()[p].line, full.pieces()[p].line);
                EXPECT_EQ(grid.pieces()[p].bounds, full.pieces()[p].bounds);
                EXPECT_EQ(grid.pieces()[p].text, full.pieces()[p].text);
            }
            for (std::size_t l = 0; l < full.line_count(); ++l) {
                EXPECT_EQ(grid.line_end_offset(l), full.line_end_offset(l));
                for (float x = -1; x < width; x += 3) {
                    const Point at{x, static_cast<float>(l) * kStyle.line_height + 5};
                    EXPECT_EQ(grid.offset_at(at), full.offset_at(at)) << x;
                }
            }
            EXPECT_EQ(drawn_glyphs(grid), drawn_glyphs(full));
        }
    }
}

TEST(Paragraph, DrawsOnlyTheLinesThatShow) {
    auto paragraph = std::make_shared<Paragraph>(
        spans_of({{"first line second", Color::rgb(1, 0, 0)}}), kStyle, 120);
    ASSERT_EQ(paragraph->line_count(), 2u);
    // The second line's box, at (10, 30) on the canvas.
    const Rectangle second{0, 30, 300, 20};
    const QImage image = paint(paragraph, second);
    int first_ink = 0;
    int second_ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink_at(image, x, y) == Ink::None) continue;
            ++(y < 30 ? first_ink : second_ink);
        }
    }
    EXPECT_EQ(first_ink, 0);
    EXPECT_GT(second_ink, 20);

    RecordingFrame frame({300, 100});
    frame.fill_paragraph(*paragraph, {10, 10}, second);
    ASSERT_EQ(frame.commands().size(), 1u);
    const auto& text = std::get<RecordingFrame::TextCall>(frame.commands()[0]).text;
    EXPECT_EQ(text.content, paragraph->pieces().back().text);
    EXPECT_EQ(text.position, (Point{10, 30}));
    EXPECT_EQ(text.color, Color::rgb(1, 0, 0));
}

} // namespace
} // namespace tarvex_toolkit::canvas
