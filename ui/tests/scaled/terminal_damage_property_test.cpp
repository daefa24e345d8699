// A session pane's terminal through seeded random output, prompts, selections and scrolling:
// repainting only what its canvas invalidates, over the frame before, as a window's backing
// store does, gives the whole repaint's picture at every device pixel ratio; and a change
// of one row repaints that row's band only.
#include "canvas/canvas_widget.hpp"
#include "scaled/scaled_screens.hpp"
#include "terminal_buffer/terminal_selection.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"
#include "widgets/terminal_fixture.hpp"

#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <variant>

namespace tarvex_ui::widgets::split_terminal_pane {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace session = tarvex_core::session;
namespace tb = terminal_buffer;
using tarvex_records::terminal_text::Color;

constexpr int kWidth = 420;
constexpr int kHeight = 320;
constexpr int kSteps = 36;
constexpr std::uint32_t kSeeds[] = {5, 90210};

// The message type of the element under test. Both handlers are left empty in rebuild, so no value
// of it is ever needed.
struct None {};

/// Words in red, blue or the default colour, some on a red background.
session::SharedLine coloured_line(std::mt19937& random, int words) {
    static const char* const kWords[] = {"You", "see",     "a",     "gate",  "→",   "north",
                                         "HP",  "100/100", "ľudia", "guard", "the", "röad"};
    session::StyledLine line;
    for (int i = 0; i < words; ++i) {
        const std::string word = std::string(kWords[random() % 12]) + " ";
        session::StyleSpan span;
        // Offsets count bytes, not characters, and the span takes in the trailing space. "You " is
        // 0 to 4, and a following "→ " is 4 to 8, because the arrow takes three bytes in UTF-8.
        span.start = line.text.size();
        line.text += word;
        span.end = line.text.size();
        switch (random() % 4) {
        case 0:
            span.style.fg = Color::Ansi{1, false};
            break;
        case 1:
            span.style.fg = Color::Ansi{4, false};
            break;
        case 2:
            span.style.bg = Color::Ansi{1, false};
            break;
        default:
            break;
        }
        // A word in default colours gets its span too, so the spans cover the line end to end with
        // no gaps.
        line.spans.push_back(span);
    }
    return std::make_shared<const session::StyledLine>(std::move(line));
}

// Members initialise before the constructor's body, so buffer, selection and look are ready when
// it calls rebuild. The view is a child of host, which deletes it; the raw pointer owns nothing.
struct Pane {
    Pane() {
        QPalette colours = host.palette();
        colours.setColor(QPalette::Window, QColor(12, 12, 16));
        host.setPalette(colours);
        // Makes host paint its dark window colour beneath the canvas, so each repaint starts from
        // a known background instead of whatever pixels were there.
        host.setAutoFillBackground(true);
        host.resize(kWidth, kHeight);
        view = new canvas::CanvasWidget(&host);
        view->setGeometry(0, 0, kWidth, kHeight);
        rebuild();
    }
    /// A view rebuild: the pane's element made anew over the same buffer and selection.
    void rebuild() {
        const element::Element<None> pane = split_terminal_pane(SplitTerminalPane<None>{
            .buffer = buffer, .selection = selection, .look = look, .on_link = {}, .on_copy = {}});
        // The same widget receives the new program, so anything it keeps between programs is
        // exercised as well. std::get throws if the pane's root element is not a canvas.
        view->set_program(std::get<element::CanvasProps>(pane.node().props).program);
    }
    // The cell is read as const, but the state behind its pointer is shared and can be changed.
    // The cast throws if the view holds another kind of state.
    SplitState& state() { return *std::any_cast<const SplitPaneCell&>(view->state()).state; }
    QImage shown() { return tarvex_testing::backing_store_picture(host); }
    /// The same after a repaint of the whole window.
    QImage whole() {
        // repaint paints at once rather than queueing, so the picture read next is already the new
        // one. It also overwrites the partly repainted frame, which callers must therefore read
        // first.
        host.repaint();
        return shown();
    }

    std::shared_ptr<tb::TerminalBuffer> buffer =
        std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(400));
    std::shared_ptr<tb::TerminalSelection> selection = std::make_shared<tb::TerminalSelection>();
    terminal_pane::TerminalLook look = testing::terminal_test_look();
    QWidget host;
    canvas::CanvasWidget* view = nullptr;
};

/// One random change of what the pane shows; false when nothing changed.
bool change(Pane& pane, std::mt19937& random) {
    tb::TerminalBuffer& buffer = *pane.buffer;
    switch (random() % 8) {
    case 0:
    case 1:
        tb::terminal_buffer_push(buffer, coloured_line(random, 3 + int(random() % 8)));
        tb::end_line(buffer);
        return true;
    case 2:
        // A prompt rewritten in place.
        tb::drop_open_row(buffer);
        // No end_line follows, so the row stays open and a later draw of this case can drop it and
        // write it again.
        tb::terminal_buffer_push(buffer, coloured_line(random, 1 + int(random() % 3)));
        return true;
    case 3:
        // A line long enough to wrap.
        tb::terminal_buffer_push(buffer, coloured_line(random, 40));
        tb::end_line(buffer);
        return true;
    case 4: {
        if (buffer.total < 4) return false;
        // Starts near the end without going below 1: a total of 30 gives 30 - 12 = 18, and a total
        // of 4 gives 4 - 3 = 1. The guard above keeps the unsigned subtraction from wrapping.
        const std::uint64_t low = buffer.total - std::min<std::uint64_t>(buffer.total - 1, 12);
        // Braced initialisers evaluate left to right, so row and column take their draws in a
        // fixed order and a seed means the same positions with any compiler.
        const tb::TextPosition anchor{low + random() % 4, random() % 9};
        const tb::TextPosition to{low + random() % 10, random() % 30};
        pane.selection->state = tb::TerminalSelection::Selecting{anchor, anchor, anchor};
        // The end may lie before the anchor, for example anchor row low + 3 and end row low, so
        // selections dragged upwards are covered as well.
        tb::extend_selection(*pane.selection, anchor, to);
        return true;
    }
    case 5:
        // Aims 3 to 22 rows short of the total. The total becomes a float before the subtraction,
        // so a small one gives a negative target instead of wrapping.
        split_pane_scroll_to(buffer, pane.state(),
                             static_cast<float>(buffer.total) - float(3 + random() % 20));
        return true;
    case 6:
        split_pane_scroll_to(buffer, pane.state(), static_cast<float>(buffer.total));
        return true;
    default:
        return false;
    }
}

TEST(TerminalDamage, RepaintingOnlyWhatChangedGivesTheWholeRepaintsPictureAtEveryRatio) {
    for (const qreal ratio : tarvex_testing::kScreenRatios) {
        for (const std::uint32_t seed : kSeeds) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " seed " << seed);
            // Each ratio starts the generator again from the same seed, so the ratios are compared
            // on the same sequence of draws.
            std::mt19937 random(seed);
            Pane pane;
            for (int i = 0; i < 30; ++i) {
                tb::terminal_buffer_push(*pane.buffer, coloured_line(random, 2 + i % 9));
                tb::end_line(*pane.buffer);
            }
            ASSERT_TRUE(tarvex_testing::show_at_ratio(pane.host, ratio));
            pane.rebuild();
            pane.view->refresh();
            // This whole repaint is the frame that step 0 repaints over. Two null pictures have no
            // pixels that could differ, so the comparisons would mean nothing without this check.
            ASSERT_FALSE(pane.whole().isNull()) << "no backing store to read";
            for (int step = 0; step < kSteps; ++step) {
                SCOPED_TRACE(::testing::Message() << "step " << step);
                const bool changed = change(pane, random);
                pane.rebuild();
                pane.view->refresh();
                const QRegion damage = pane.view->last_damage();
                // Checked in one direction only: a true result may still damage nothing, as when
                // the pane is scrolled to the bottom while already there.
                if (!changed) {
                    EXPECT_TRUE(damage.isEmpty()) << "an unchanged pane repaints";
                }
                // Must come before whole, which paints over the partial result. The whole repaint
                // then serves as the next step's starting frame, so a difference shows up at the
                // step that caused it.
                const QImage kept = pane.shown();
                const QImage whole = pane.whole();
                if (const auto at = tarvex_testing::first_difference(kept, whole)) {
                    // std::to_string writes six decimals, so ratio 1.5 with seed 5 at step 7
                    // becomes terminal_damage_ratio1.500000_seed5_step7.
                    const std::string name = "terminal_damage_ratio" + std::to_string(ratio) +
                                             "_seed" + std::to_string(seed) + "_step" +
                                             std::to_string(step);
                    const std::filesystem::path folder(TARVEX_UI_ARTIFACTS_DIR);
                    std::filesystem::create_directories(folder);
                    kept.save(QString::fromStdString((folder / (name + "_kept.png")).string()));
                    whole.save(QString::fromStdString((folder / (name + "_whole.png")).string()));
                    // FAIL returns from the test, leaving out the remaining steps, seeds and
                    // ratios, so both pictures have to be saved before it.
                    FAIL() << "the kept picture differs at device pixel " << at->x() << ", "
                           << at->y() << " (pictures " << name << ")";
                }
            }
        }
    }
}

TEST(TerminalDamage, AChangedRowRepaintsItsBandAndASelectionStepItsRows) {
    Pane pane;
    for (int i = 0; i < 40; ++i) {
        tb::terminal_buffer_push(*pane.buffer, testing::terminal_line("row " + std::to_string(i)));
        tb::end_line(*pane.buffer);
    }
    // Left open without end_line, so that drop_open_row below removes this prompt and not a
    // finished row.
    tb::terminal_buffer_push(*pane.buffer, testing::terminal_line("HP 100>"));
    ASSERT_TRUE(tarvex_testing::show_at_ratio(pane.host, 1));
    pane.rebuild();
    pane.view->refresh();
    // The first refresh may still have output to paint. Only this second one, with nothing changed
    // in between, has to report empty damage.
    pane.rebuild();
    pane.view->refresh();
    EXPECT_TRUE(pane.view->last_damage().isEmpty()) << "a rebuild that changes nothing";

    // The prompt, the bottom row, rewritten: 20-pixel rows end at the pane's bottom.
    tb::drop_open_row(*pane.buffer);
    tb::terminal_buffer_push(*pane.buffer, testing::terminal_line("HP 99>"));
    pane.rebuild();
    pane.view->refresh();
    // The band reaches half the font's size past the row, for glyphs that stick out of it.
    const int overhang = 8;
    const QRect prompt = pane.view->last_damage().boundingRect();
    // With the prompt's top at 320 - 20 = 300, the damage may start no higher than 300 - 8 - 2 =
    // 290. Repainting the whole row above would start at 280 and fail.
    EXPECT_GE(prompt.top(), kHeight - 20 - overhang - 2) << "reaches into the row above";
    // QRect::bottom is inclusive, so the pane's last pixel line is 319 and one line of slack is
    // allowed.
    EXPECT_GE(prompt.bottom(), kHeight - 2);
    EXPECT_FALSE(prompt.isEmpty());

    // A selection's end moved by two rows: those rows and no other.
    const std::uint64_t bottom = pane.buffer->total;
    const tb::TextPosition anchor{bottom - 10, 1};
    pane.selection->state = tb::TerminalSelection::Selecting{anchor, anchor, anchor};
    // This first selection is painted by its own refresh, so the damage measured below comes from
    // moving the end alone.
    tb::extend_selection(*pane.selection, anchor, {bottom - 6, 2});
    pane.rebuild();
    pane.view->refresh();
    // Row bottom - 6 changes too: it was selected up to column 2 and is now selected to its end.
    tb::extend_selection(*pane.selection, anchor, {bottom - 4, 2});
    pane.rebuild();
    pane.view->refresh();
    const QRect step = pane.view->last_damage().boundingRect();
    // Rows bottom - 6 to bottom - 4 have their tops 6 to 4 rows above the prompt's.
    const int prompt_top = kHeight - 20;
    // The limits are 300 - 120 - 10 = 170 and 300 - 60 + 10 = 250. Repainting the selection from
    // its anchor row, bottom - 10, would start near 100 and fail.
    EXPECT_GE(step.top(), prompt_top - 6 * 20 - overhang - 2);
    EXPECT_LE(step.bottom(), prompt_top - 3 * 20 + overhang + 2);
}

} // namespace
} // namespace tarvex_ui::widgets::split_terminal_pane
