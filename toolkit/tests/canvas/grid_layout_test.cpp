/*
 * Compares GridLayout, which places text by glyph advances, with Qt's QTextLayout as the
 * reference. GridLayout::make() first decides whether it can take a text at all; when it does,
 * wrap() must run before lines are queried. The tests then compare line breaks, sizes, cursor
 * positions and hit testing with the reference. The last test covers a case measured by advances
 * alone, where ink past the advance must not cause a break.
 */
#include "canvas/grid_layout.hpp"

#include "support/wrapped_text_layout.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace tarvex_toolkit::canvas::detail {
namespace {

// The size is in pixels, so it does not depend on the screen's resolution. PreferNoShaping asks Qt
// to skip shaping such as kerning and ligatures, so that a character's place follows from the
// advances before it.
QFont unshaped(const QString& family) {
    QFont font(family);
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont mono() { return unshaped(QStringLiteral("DejaVu Sans Mono")); }

using TextLayout = testing::WrappedTextLayout;

TEST(GridLayout, TakesOnlyTextDrawnAsOneGlyphEachFromTheFontItself) {
    // Refused texts hold a character that breaks the rule of one glyph per character in reading
    // order, such as a tab, a combining mark, right to left letters or an emoji outside the basic
    // plane. The empty text is accepted.
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"", true},
        {"plain ASCII, with (punctuation) ~!", true},
        {"café ½ Ωμέγα Привет ╔══╗ ░▒▓ → ≠ € “quoted” —", true},
        {"tab\there", false},
        {"soft\u00adhyphen", false},
        {"combining e\u0301", false},
        {"right to left שלום", false},
        {"wide 漢字", false},
        {"emoji \U0001F600", false},
        {"zero\u200bwidth", false},
        // In the range taken, but missing from this font: a fallback font draws it.
        {"\u01c4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GridLayout::make(QString::fromUtf8(c.text), mono()).has_value(), c.taken);
    }
}

// The text layout also keeps a glyph's ink inside the line, which the grid leaves out (see
// below): these texts have no glyph whose ink reaches past its advance at a line's end.
TEST(GridLayout, BreaksPlacesAndHitsLinesAsTheTextLayoutDoes) {
    const QFont font = mono();
    // In a monospaced font the advance of one digit serves as the width of a column, which lets
    // the cases below give line widths in columns.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    const struct {
        const char* text;
        qreal columns;
    } cases[] = {
        {"", 10},
        {"fits on one line", 80},
        {"words wrap before the one that would overflow the line", 12},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 10},
        {"short averyveryverylongnamethatfillslines end", 9},
        {"dash-joined-words and slash/joined/ones too", 8},
        {"spaces hang      at the end of a line     ", 8},
        {"trailing spaces   ", 80},
        {"no\u00a0break\u00a0space keeps\u00a0words together", 9},
        {"╔════╗ Ωμέγα Привет, мир → café", 7},
        // Exactly as wide as the line, and a hair narrower.
        {"exactly ten", 10},
        {"exactly ten", 9.99},
        {"x", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.columns));
        const QString text = QString::fromUtf8(c.text);
        const qreal width = c.columns * advance;
        std::optional<GridLayout> grid = GridLayout::make(text, font);
        ASSERT_TRUE(grid);
        grid->wrap(width);

        const TextLayout text_layout(text, font, width);
        const QTextLayout& layout = text_layout.layout;

        // The loop reads lines of both layouts by index, so a different count has to stop the test
        // here.
        ASSERT_EQ(grid->line_count(), layout.lineCount());
        for (int l = 0; l < layout.lineCount(); ++l) {
            SCOPED_TRACE("line " + std::to_string(l));
            const QTextLine line = layout.lineAt(l);
            EXPECT_EQ(grid->line_start(l), line.textStart());
            // The end is exclusive: it is the position just after the last character of the line,
            // with any spaces hanging at the end included.
            EXPECT_EQ(grid->line_end(l), line.textStart() + line.textLength());
            EXPECT_DOUBLE_EQ(grid->natural_width(l), line.naturalTextWidth());
            EXPECT_DOUBLE_EQ(grid->line_height(), line.height());
            EXPECT_DOUBLE_EQ(grid->ascent(), line.ascent());
            // The loop includes line_end(), because a cursor can also stand after the last
            // character. An empty line therefore still has one position to check.
            for (int p = grid->line_start(l); p <= grid->line_end(l); ++p) {
                EXPECT_DOUBLE_EQ(grid->x_of(l, p), line.cursorToX(p)) << "at " << p;
            }
            // Steps of a third of a column test the left edge of a cell and a point on either side
            // of its middle. At one third the nearest boundary is the left one, at two thirds the
            // right one, and the exact middle, where rounding could go either way, is avoided.
            for (qreal x = 0; x <= line.naturalTextWidth(); x += advance / 3) {
                EXPECT_EQ(grid->cursor_at(l, x),
                          line.xToCursor(x, QTextLine::CursorBetweenCharacters))
                    << "at x " << x;
            }
        }
    }
}

// A proportional font with kerning pairs ("AV", "To"): unshaped text is not kerned.
TEST(GridLayout, PlacesProportionalTextAsTheTextLayoutDoes) {
    const QFont font = unshaped(QStringLiteral("DejaVu Sans"));
    // Kerning has to be enabled in the font for this test to mean anything; otherwise pairs such
    // as "AV" would be placed alike with or without shaping.
    ASSERT_TRUE(font.kerning());
    const QString text = QStringLiteral("AVATAR To WAVE, yes.");
    std::optional<GridLayout> grid = GridLayout::make(text, font);
    ASSERT_TRUE(grid);
    grid->wrap(1000);
    const TextLayout text_layout(text, font, 1000);
    const QTextLine line = text_layout.layout.lineAt(0);
    for (int p = 0; p <= text.size(); ++p) {
        EXPECT_DOUBLE_EQ(grid->x_of(0, p), line.cursorToX(p)) << "at " << p;
    }
}

TEST(GridLayout, MeasuresLinesByAdvancesAsCellsOfAGrid) {
    const QFont font = mono();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // An underscore's ink reaches past its advance; a rule as wide as the pane still fits.
    std::optional<GridLayout> grid = GridLayout::make(QStringLiteral("________ww"), font);
    ASSERT_TRUE(grid);
    grid->wrap(10 * advance);
    EXPECT_EQ(grid->line_count(), 1);
    EXPECT_DOUBLE_EQ(grid->natural_width(0), 10 * advance);
    grid->wrap(9 * advance);
    ASSERT_EQ(grid->line_count(), 2);
    EXPECT_EQ(grid->line_end(0), 9);
}

} // namespace
} // namespace tarvex_toolkit::canvas::detail
