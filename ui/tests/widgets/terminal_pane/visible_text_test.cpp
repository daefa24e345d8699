/*
 * Checks two text conversions that make characters visible which a reader would otherwise miss.
 * Both tests feed tables of input and expected output through one helper; the first covers
 * control, direction and zero-width characters, the second covers spaces.
 */
#include "widgets/terminal_pane/visible_text.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace tarvex_ui::widgets::terminal_pane {
namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

// Takes the conversion as a plain function pointer, so both tables share the loop and a failure
// names its case.
void expect_shown(std::span<const Case> cases, std::string (*show)(std::string_view)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.text), c.shown);
    }
}

TEST(WithVisibleControls, ShowsWhatWouldDrawNothingOrReorderItsNeighbours) {
    // C0 controls map to the picture at U+2400 plus their code, so 0x1b becomes U+241B; DEL has
    // its own at U+2421. Other hidden characters are spelled out as <U+...>, and each ill-formed
    // byte here becomes one U+FFFD.
    const Case cases[] = {
        {"plain and accented text stays", "buy caf\u00e9 \u5200", "buy caf\u00e9 \u5200"},
        {"C0 controls and DEL as control pictures", "a\tb\r\n\x1b[2J\x7f",
         "a\u2409b\u240d\u240a\u241b[2J\u2421"},
        {"a right-to-left override", "say safe \u202etiuq", "say safe <U+202E>tiuq"},
        {"embeddings and the pop", "\u202a\u202b\u202cx\u202d",
         "<U+202A><U+202B><U+202C>x<U+202D>"},
        {"isolates", "\u2066a\u2067b\u2068c\u2069", "<U+2066>a<U+2067>b<U+2068>c<U+2069>"},
        {"direction marks", "\u200ea\u200f\u061c", "<U+200E>a<U+200F><U+061C>"},
        {"zero-width characters", "q\u200bu\u200ci\u200dt\u2060\ufeff",
         "q<U+200B>u<U+200C>i<U+200D>t<U+2060><U+FEFF>"},
        {"soft hyphen and a tag character", "a\u00adb\U000E0041", "a<U+00AD>b<U+E0041>"},
        {"a blank Hangul filler", "x\u3164y", "x<U+3164>y"},
        {"line and paragraph separators", "one\u2028two\u2029", "one<U+2028>two<U+2029>"},
        {"a C1 control", "a\u0085b", "a<U+0085>b"},
        {"a variation selector only picks a glyph", "\u2764\ufe0f", "\u2764\ufe0f"},
        {"ill-formed UTF-8", "a\xff\xc3", "a\ufffd\ufffd"},
    };
    expect_shown(cases, with_visible_controls);
}

TEST(WithVisibleSpaces, MarksTheSpacesAReaderCannotCount) {
    // A single space between words stays as it is. Spaces at either end, and each space of a
    // longer run, become U+2423; a no-break space isn't touched.
    const Case cases[] = {
        {"one space between words stays", "say hi there", "say hi there"},
        {"leading spaces", "   quit", "\u2423\u2423\u2423quit"},
        {"trailing spaces", "quit  ", "quit\u2423\u2423"},
        {"a run between words", "say  hi", "say\u2423\u2423hi"},
        {"only spaces", "  ", "\u2423\u2423"},
        {"nothing", "", ""},
        {"other characters untouched", "caf\u00e9\u00a0x", "caf\u00e9\u00a0x"},
    };
    expect_shown(cases, with_visible_spaces);
}

} // namespace
} // namespace tarvex_ui::widgets::terminal_pane
