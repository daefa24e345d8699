/*
 * Checks how a paragraph wraps, colours, hit-tests and draws its spans. Expected results come from
 * an independent source each time: pixels read back from a painted canvas, a plain text layout's
 * row starts, full shaping against simple shaping, or a paragraph built afresh. Shared helpers
 * build the spans, gather pieces and glyphs into comparable lists, and classify pixels by colour.
 * Painted paragraphs sit at (10, 10) on black, an offset that the pixel checks add to each piece's
 * bounds.
 */
#include "canvas/paragraph.hpp"

#include "canvas/frame.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "canvas/program.hpp"
#include "controls/painting.hpp"
#include "support/reconciled_host.hpp"
#include "support/wrapped_text_layout.hpp"
#include "text_position/utf16_position.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

struct None {};

// The fixed line height lets tests compute positions: line l starts at l * 20 in paragraph
// coordinates. No colour is set here, so spans without one take the default, which the ink checks
// expect to read as white.
const ParagraphStyle kStyle{
    .font = Font::with_family("DejaVu Sans Mono"), .size = 14, .line_height = 20};

Paragraph::Spans spans_of(std::vector<std::pair<std::string, std::optional<Color>>> parts) {
    auto spans = std::make_shared<std::vector<Span>>();
    for (auto& [text, color] : parts) {
        spans->push_back({.text = std::move(text), .color = color});
    }
    return spans;
}

/// Every visual line's pieces, lines in order.
std::vector<Paragraph::Piece> all_pieces(const Paragraph& paragraph) {
    std::vector<Paragraph::Piece> pieces;
    for (std::size_t line = 0; line < paragraph.line_count(); ++line) {
        const std::span<const Paragraph::Piece> on_line = paragraph.line_pieces(line);
        pieces.insert(pieces.end(), on_line.begin(), on_line.end());
    }
    return pieces;
}

/// `got` has the pieces of `want`, line by line.
void expect_same_pieces(const Paragraph& got, const Paragraph& want) {
    const std::vector<Paragraph::Piece> got_pieces = all_pieces(got);
    const std::vector<Paragraph::Piece> want_pieces = all_pieces(want);
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on with its next check.
    ASSERT_EQ(got_pieces.size(), want_pieces.size());
    for (std::size_t p = 0; p < want_pieces.size(); ++p) {
        EXPECT_EQ(got_pieces[p].span, want_pieces[p].span);
        EXPECT_EQ(got_pieces[p].line, want_pieces[p].line);
        EXPECT_EQ(got_pieces[p].bounds, want_pieces[p].bounds);
        EXPECT_EQ(got_pieces[p].text, want_pieces[p].text);
    }
}

enum class Ink { None, Red, Blue, White, Other };

// Sorts a pixel into a colour class, tolerant of antialiasing. Dark pixels are ruled out first, so
// a faint edge such as (30, 0, 0) counts as background, while a half-covered red edge such as
// (128, 0, 0) is still red. White takes in greys too, for example (120, 120, 120), since only the
// channels' closeness is tested.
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
        // ink_at reads dark pixels as no ink, so the whole canvas has to be black before any text
        // goes on.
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

InkCheck check_ink(const QImage& image, const std::vector<Paragraph::Piece>& all, Ink ink,
                   const std::vector<std::size_t>& pieces) {
    InkCheck result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink_at(image, x, y) != ink) continue;
            // Pieces may touch or overlap once widened, so a pixel needs to fall in just one of
            // the listed boxes. A piece with x 0 and width 80 accepts image columns 9 to 91. Rows
            // get no slack and the bottom is exclusive, so ink straying into the next line counts
            // as outside.
            bool in_piece = false;
            for (const std::size_t p : pieces) {
                const Rectangle b = all[p].bounds;
                // Antialiased edges may spill a pixel past the advance.
                in_piece = in_piece || (x >= 10 + b.x - 1 && x <= 10 + b.x + b.width + 1 &&
                                        y >= 10 + b.y && y < 10 + b.y + b.height);
            }
            // The conditional yields the member itself, not a copy, so the increment lands in the
            // result.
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
        // Wrapping is part of what is tested: without a second line, no piece would be placed
        // below the first.
        ASSERT_GE(paragraph->line_count(), 2u);
        const QImage image = paint(paragraph, {0, 0, 300, 100});
        const std::vector<Paragraph::Piece> pieces = all_pieces(*paragraph);
        // Indexed by a piece's span number, so every case must have exactly three spans. One span
        // can own several pieces, as when it wraps onto another line.
        std::vector<std::size_t> by_span[3];
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            by_span[pieces[p].span].push_back(p);
        }
        // Pairs each expected colour with its span's index; the middle span has no colour of its
        // own and shows white.
        const std::pair<Ink, std::size_t> inks[] = {{Ink::Red, 0}, {Ink::White, 1}, {Ink::Blue, 2}};
        for (const auto& [ink, span] : inks) {
            const InkCheck found = check_ink(image, pieces, ink, by_span[span]);
            // The two counts work together: enough ink inside shows that the span was drawn, and
            // none outside shows that its colour did not leak into a neighbour's text.
            EXPECT_GT(found.inside, 20) << "span " << span;
            EXPECT_EQ(found.outside, 0) << "span " << span;
        }
    }
}

/// What a paragraph draws: each glyph's line, colour, index and position, spaces left out.
std::vector<std::tuple<std::size_t, QRgb, quint32, qreal, qreal>>
drawn_glyphs(const Paragraph& paragraph) {
    std::vector<std::tuple<std::size_t, QRgb, quint32, qreal, qreal>> drawn;
    for (std::size_t line = 0; line < paragraph.line_count(); ++line) {
        for (const detail::LineGlyphs::Run& run : paragraph.line_glyphs(line).runs) {
            // Glyph indexes mean something only within one font, so the space is looked up again
            // for each run.
            const quint32 space =
                run.glyphs.rawFont().glyphIndexesForString(QStringLiteral(" "))[0];
            const QList<quint32> indexes = run.glyphs.glyphIndexes();
            const QList<QPointF> positions = run.glyphs.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                if (indexes[i] == space) continue;
                drawn.emplace_back(line, run.color.rgba(), indexes[i], positions[i].x(),
                                   positions[i].y());
            }
        }
    }
    // Sorting removes the order in which runs were produced, so two paragraphs compare equal
    // whenever they put the same glyphs in the same places.
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// Text needing no shaping skips the text layout; what it lays out and draws must not change.
TEST(Paragraph, SimpleShapingLaysOutAndDrawsAsFullShapingForPlainText) {
    // The cases cover several colours on a line, box-drawing, Greek, Cyrillic and accented
    // letters, a word too long for the narrow width followed by a span of spaces, and a paragraph
    // with no spans at all.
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
        // Each case is laid out at a generous width and at one narrow enough to force wrapping,
        // even inside the long word.
        for (const float width : {400.0f, 95.0f}) {
            const Paragraph full(spans_of(spans), kStyle, width);
            const Paragraph grid(spans_of(spans), simple, width);
            ASSERT_EQ(grid.line_count(), full.line_count());
            EXPECT_EQ(grid.min_width(), full.min_width());
            expect_same_pieces(grid, full);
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
    // Drawn at (10, 10) with 20 per line, the first line fills canvas rows 10 to 29 and the second
    // rows 30 to 49, which is why 30 divides the two counts below.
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

    // A recording frame keeps the call itself, so the chosen line range can be checked directly.
    // Pixels alone could not tell a line that was skipped from one that was clipped away.
    RecordingFrame frame({300, 100});
    frame.fill_paragraph(*paragraph, {10, 10}, second);
    ASSERT_EQ(frame.commands().size(), 1u);
    const auto& drawn = std::get<RecordingFrame::ParagraphCall>(frame.commands()[0]);
    // The range is half-open: {1, 2} is the second line alone, and the single glyph entry expected
    // below belongs to it.
    EXPECT_EQ(drawn.lines, (Paragraph::LineRange{1, 2}));
    EXPECT_EQ(drawn.origin, (Point{10, 10}));
    // Calling back() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(drawn.pieces.empty());
    EXPECT_EQ(drawn.pieces.back().text, paragraph->line_pieces(1).back().text);
    EXPECT_EQ(drawn.glyphs.size(), 1u);
}

/// `text` cut into spans of alternating colours at the byte offsets `cuts`, each moved on to
/// the next character's start.
Paragraph::Spans cut_spans(const std::string& text, const std::vector<std::size_t>& cuts) {
    std::vector<std::pair<std::string, std::optional<Color>>> parts;
    std::size_t from = 0;
    // Runs once more than there are cuts, the last round taking the rest of the text. Cuts must be
    // in ascending order and within the text, or the substring length would wrap around.
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves past them. In
        // "déjà", a cut at 2 falls on the second byte of é and becomes 3.
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xc0) == 0x80)
            ++to;
        parts.emplace_back(text.substr(from, to - from),
                           i % 2 == 0 ? std::optional(Color::rgb(1, 0, 0)) : std::nullopt);
        from = to;
    }
    return spans_of(std::move(parts));
}

/// Byte offsets in `text` where each visual line starts, then the text's end, as the text
/// layout wraps it: its UTF-16 positions converted from the text's start, line by line.
std::vector<std::uint64_t> text_layout_rows(const std::string& text, const ParagraphStyle& style,
                                            float width) {
    const testing::WrappedTextLayout wrapped(
        QString::fromStdString(text), controls::font_for(QFont(), style.font, style.size), width);
    const QTextLayout& layout = wrapped.layout;
    std::vector<std::uint64_t> rows;
    for (int l = 0; l < layout.lineCount(); ++l) {
        rows.push_back(text_position::byte_offset(
            text, static_cast<std::size_t>(layout.lineAt(l).textStart())));
    }
    // The closing entry makes row l span rows[l] to rows[l + 1] for the last row as well, so the
    // list is one longer than the number of lines.
    rows.push_back(text.size());
    return rows;
}

// A long line of two- and three-byte characters in long spans: every row starts and ends at
// the byte offsets the text layout's own positions give, whichever way it is laid out.
TEST(Paragraph, LaysOutTheRowsOfALongLineWhereTheTextLayoutPutsThem) {
    std::string words;
    for (int i = 0; words.size() < 24000; ++i) {
        words += i % 3 == 0 ? "déjà vu " : i % 3 == 1 ? "Ωμέγα → Привет " : "╔══╗ café ";
    }
    // With no spaces there is nowhere to break between words, so every row has to end inside the
    // word.
    std::string unbroken;
    while (unbroken.size() < 24000) {
        unbroken += "déjàΩ═";
    }
    ParagraphStyle simple = kStyle;
    simple.shaping = Shaping::Simple;
    const struct {
        const char* name;
        const std::string& text;
        const ParagraphStyle& style;
    } cases[] = {
        {"words, one glyph each", words, simple},
        {"words, shaped", words, kStyle},
        {"one unbroken word, one glyph each", unbroken, simple},
    };
    constexpr float kWidth = 301;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts a few rows apart, most inside a row.
        std::vector<std::size_t> cuts;
        // The texts are just over 24,000 bytes long, so the cuts fall at 5000, 12001 and 19002 and
        // give four spans.
        for (std::size_t at = 5000; at < c.text.size(); at += 7001) {
            cuts.push_back(at);
        }
        const Paragraph paragraph(cut_spans(c.text, cuts), c.style, kWidth);
        // The reference uses kStyle even for the simple cases. Only the font and size are read
        // from it, so both ways of shaping are held to the same rows.
        const std::vector<std::uint64_t> rows = text_layout_rows(c.text, kStyle, kWidth);
        ASSERT_GT(rows.size(), 200u);
        ASSERT_EQ(paragraph.line_count(), rows.size() - 1);
        for (std::size_t l = 0; l + 1 < rows.size(); ++l) {
            // Joining the pieces of a row must give back exactly that row's bytes, which catches
            // text lost or repeated where a span is cut.
            std::string shown;
            for (const Paragraph::Piece& piece : paragraph.line_pieces(l)) {
                const std::string& span = (*paragraph.spans())[piece.span].text;
                // The piece views its own span's text.
                EXPECT_GE(piece.text.data(), span.data());
                EXPECT_LE(piece.text.data() + piece.text.size(), span.data() + span.size());
                shown += piece.text;
            }
            ASSERT_EQ(shown, c.text.substr(rows[l], rows[l + 1] - rows[l])) << "row " << l;
            EXPECT_EQ(paragraph.line_end_offset(l), rows[l + 1]) << "row " << l;
            // A quarter unit from the left edge and halfway down the row, so row 3 is probed at y
            // 70. That is close enough to the edge to resolve to the row's first character rather
            // than the one after it.
            const Point start{0.25f, (static_cast<float>(l) + 0.5f) * kStyle.line_height};
            EXPECT_EQ(paragraph.offset_at(start), rows[l]) << "row " << l;
        }
    }
}

// A selection cuts a row's spans elsewhere; the paragraph keeps its lines and must then lay
// out and draw as one made from the new spans.
TEST(Paragraph, NewSpansOverTheSameTextLayOutAsAParagraphMadeOfThem) {
    const std::string text = "déjà vu, Ωμέγα → Привет ╔══╗ café and some more words to wrap";
    // An empty list leaves one span. The cuts at 27 and 29 both fall inside two-byte letters and
    // move on to 28 and 30, making a span of a single letter. A cut at 0 makes an empty first
    // span.
    const std::vector<std::vector<std::size_t>> cuts = {{}, {10}, {3, 27, 29}, {0, 40}};
    ParagraphStyle simple = kStyle;
    simple.shaping = Shaping::Simple;
    for (const ParagraphStyle& style : {simple, kStyle}) {
        // The same paragraph goes through all the cuts in turn, so anything left over from an
        // earlier set of spans would show up against the freshly made one.
        Paragraph changed(cut_spans(text, {20}), style, 120);
        for (const std::vector<std::size_t>& cut : cuts) {
            SCOPED_TRACE(cut.size());
            changed.set_spans(cut_spans(text, cut));
            const Paragraph made(cut_spans(text, cut), style, 120);
            expect_same_pieces(changed, made);
            EXPECT_EQ(drawn_glyphs(changed), drawn_glyphs(made));
            EXPECT_EQ(changed.line_end_offset(1), made.line_end_offset(1));
        }
    }
}

// Paging through a row of thousands of lines keeps the parts of the last lines asked for only
// (at most 1,024 lines); a line given back is made again as it was.
TEST(Paragraph, KeepsThePartsOfABoundedNumberOfLines) {
    // Has to equal the paragraph's own limit, because the count after the second pass is compared
    // for equality.
    constexpr std::size_t kKept = 1024;
    std::string text;
    for (int word = 0; word < 20000; ++word)
        text += "word ";
    const Paragraph paragraph(spans_of({{text, std::nullopt}}), kStyle, 200);
    const std::size_t lines = paragraph.line_count();
    // With several times the limit, both passes must give lines back, and the first and last lines
    // can never be held together.
    ASSERT_GT(lines, 3 * kKept);
    const std::vector<Paragraph::Piece> first(paragraph.line_pieces(0).begin(),
                                              paragraph.line_pieces(0).end());
    // Weak pointers do not keep glyphs alive, so an expired entry means the paragraph itself has
    // let that line go.
    std::vector<std::weak_ptr<const detail::LineGlyphs>> glyphs(lines);
    const auto held = [&] {
        return static_cast<std::size_t>(std::count_if(
            glyphs.begin(), glyphs.end(), [](const auto& line) { return !line.expired(); }));
    };
    // From the bottom up, as Page Up goes, then down again.
    for (std::size_t line = lines; line-- > 0;) {
        glyphs[line] = paragraph.shared_line_glyphs(line);
        // Each count walks every entry, so it is taken only at every 500th line.
        if (line % 500 == 0) {
            ASSERT_LE(held(), kKept);
        }
    }
    for (std::size_t line = 0; line < lines; ++line)
        glyphs[line] = paragraph.shared_line_glyphs(line);
    EXPECT_EQ(held(), kKept);
    EXPECT_FALSE(glyphs[lines - 1].expired());
    EXPECT_TRUE(glyphs[0].expired());
    const std::span<const Paragraph::Piece> again = paragraph.line_pieces(0);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t p = 0; p < first.size(); ++p) {
        EXPECT_EQ(again[p].bounds, first[p].bounds);
        EXPECT_EQ(again[p].text, first[p].text);
    }
    EXPECT_FALSE(paragraph.line_glyphs(0).runs.empty());
}

TEST(Paragraph, FindsTheLinesThatShowAsEachLineIsAsked) {
    const Paragraph paragraph(spans_of({{"one two three four five six seven", std::nullopt}}),
                              kStyle, 60);
    ASSERT_GE(paragraph.line_count(), 5u);
    const float top = 7.5f;
    const Rectangle visible[] = {
        {0, 0, 300, 1000},  {0, 0, 300, 7.5f}, {0, 27.5f, 300, 20}, {0, 27.4f, 300, 20.2f},
        {0, 40, 300, 0.1f}, {0, 1000, 300, 5}, {0, -50, 300, 10},   {0, 30, 300, 0},
    };
    for (const Rectangle& rect : visible) {
        SCOPED_TRACE(rect.y);
        // Builds the expected range by asking line_shows about each line in turn. The flag is
        // needed because 0 is also a valid first line, so want.first alone cannot tell whether a
        // line was found.
        Paragraph::LineRange want{0, 0};
        bool found = false;
        for (std::size_t l = 0; l < paragraph.line_count(); ++l) {
            if (!line_shows(top + static_cast<float>(l) * kStyle.line_height, kStyle.line_height,
                            rect)) {
                continue;
            }
            if (!found) want.first = l;
            found = true;
            want.end = l + 1;
        }
        const Paragraph::LineRange got = paragraph.lines_showing(top, rect);
        if (found) {
            EXPECT_EQ(got, want);
        } else {
            // When nothing shows, any empty range will do; where it lies does not matter.
            EXPECT_EQ(got.first, got.end);
        }
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
