/*
 * Checks how recorded drawing lists are compared, how far each command's ink reaches, and which
 * region a canvas repaints as a result. Most tests pass small drawing callbacks through
 * recorded(), which yields a list, and damage() then compares two such lists under a fresh
 * Measuring. The reach tests query a single list directly, with the clip and stroke width worked
 * out by hand. The last tests drive a real CanvasWidget through CaretCanvas: change the shared
 * caret flag, call refresh(), then read last_damage(), in that order. Expected rectangles include
 * a pixel around the shape for its antialiased edge.
 */
#include "canvas/draw_list.hpp"

#include "canvas/canvas_widget.hpp"
#include "canvas/paragraph.hpp"
#include "canvas/program.hpp"
#include "canvas/text_cache.hpp"
#include "switches/switches.hpp"
#include "testing/scoped_environment.hpp"

#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;
using detail::DrawList;

using Draw = std::function<void(Frame&)>;

// Each call records into its own 400 by 300 frame, so transforms, clips and opacity left set by
// one callback cannot leak into the next list.
DrawList recorded(const Draw& draw) {
    RecordingFrame frame({400, 300});
    draw(frame);
    return frame.take_list();
}

/// Measures at ratio 1 with a widget's font, as a canvas does.
struct Measuring {
    // The initializer of measure uses both device and texts, and members are initialized in
    // declaration order, so these two must stay above it.
    QWidget device;
    detail::TextCache texts;
    detail::Measure measure{.texts = texts,
                            .dpi = static_cast<double>(device.logicalDpiY()),
                            .base_font = device.font(),
                            .ratio = 1};
};

// Both lists are measured with the same font and text cache, so a difference comes from the
// drawings alone. A result flagged as whole fails the test here, because its rectangles would not
// tell what changed.
std::vector<tarvex_renderer::damage::DamageRect> damage(const Draw& before, const Draw& after) {
    Measuring measuring;
    const detail::Damage found =
        detail::damage_between(recorded(before), recorded(after), measuring.measure);
    EXPECT_FALSE(found.whole);
    return found.rects;
}

/// Whether `a` is `b` to a thousandth: reaches are rounded outward to the next float.
bool near(Rectangle a, Rectangle b) {
    // The comparison is strict, and a NaN in either rectangle makes it false, so a broken reach
    // cannot pass as near.
    return std::abs(a.x - b.x) < 1e-3 && std::abs(a.y - b.y) < 1e-3 &&
           std::abs(a.width - b.width) < 1e-3 && std::abs(a.height - b.height) < 1e-3;
}

// Takes the strings by value so that they can be moved into the spans. Each string becomes one
// span with otherwise default styling.
Paragraph::Spans spans_of(std::vector<std::string> texts) {
    auto spans = std::make_shared<std::vector<Span>>();
    for (std::string& text : texts) {
        Span span;
        span.text = std::move(text);
        spans->push_back(std::move(span));
    }
    return spans;
}

TEST(DrawListCompare, CommandsAreTheSameOnlyWhenEveryFieldIs) {
    const ParagraphStyle style{.font = {}, .size = 14, .line_height = 18};
    // row and same_text are separate objects with separate span vectors but equal contents.
    // Comparing by address would tell them apart, which the equal spans case below rules out.
    const auto row = std::make_shared<Paragraph>(spans_of({"HP 100>", " "}), style, 300);
    const auto same_text = std::make_shared<Paragraph>(spans_of({"HP 100>", " "}), style, 300);
    const auto changed_text = std::make_shared<Paragraph>(spans_of({"HP 99>", " "}), style, 300);
    const Rectangle all{0, 0, 400, 300};
    const Text label{.content = "gate", .position = {10, 10}};
    Text renamed = label;
    renamed.content = "gates";
    // Each callback must record exactly one command, since the loop compares index 0 of both
    // lists. Transform, opacity and clip calls add no command of their own, so a case may use them
    // freely before its draw.
    struct Case {
        std::string name;
        Draw a;
        Draw b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"equal fills",
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         true},
        {"another colour",
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::black());
         },
         false},
        {"another transform",
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         [](Frame& f) {
             // The path handed to fill() is the same on both sides; just the transform in force
             // differs, and that alone must make the commands unequal.
             f.translate({1, 0});
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         false},
        {"another opacity",
         [](Frame& f) {
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         [](Frame& f) {
             f.set_opacity(0.5F);
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         false},
        {"another clip",
         [](Frame& f) {
             f.push_clip({0, 0, 10, 10});
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         [](Frame& f) {
             // The filled rectangle ends at x 4 and y 6, inside either clip, so both sides would
             // paint the same pixels. The commands still count as different because the comparison
             // covers the clip itself.
             f.push_clip({0, 0, 10, 11});
             f.fill(Path::rectangle({1, 2, 3, 4}), Color::white());
         },
         false},
        {"a text changed in place", [&](Frame& f) { f.fill_text(label); },
         [&](Frame& f) { f.fill_text(renamed); }, false},
        {"a text moved by its transform", [&](Frame& f) { f.fill_text(label); },
         [&](Frame& f) {
             f.translate({0, 5});
             f.fill_text(label);
         },
         false},
        {"a paragraph drawn again",
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 0}, all);
         },
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 0}, all);
         },
         true},
        {"a paragraph of equal spans",
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 0}, all);
         },
         [&](Frame& f) {
             f.fill_paragraph(*same_text, {0, 0}, all);
         },
         true},
        {"a paragraph of other text",
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 0}, all);
         },
         [&](Frame& f) {
             f.fill_paragraph(*changed_text, {0, 0}, all);
         },
         false},
        {"a paragraph moved",
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 0}, all);
         },
         [&](Frame& f) {
             f.fill_paragraph(*row, {0, 18}, all);
         },
         false},
        {"a stamp moved",
         [](Frame& f) {
             // Two stamps are one command. Just the second point differs, so a comparison that
             // stopped at the first point or at the number of points would miss it.
             const std::vector<Point> at{{5, 5}, {9, 9}};
             f.draw_stamps({.path = Path::circle({0, 0}, 2), .fill = Color::white()}, at);
         },
         [](Frame& f) {
             const std::vector<Point> at{{5, 5}, {9, 10}};
             f.draw_stamps({.path = Path::circle({0, 0}, 2), .fill = Color::white()}, at);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = recorded(c.a);
        const auto b = recorded(c.b);
        ASSERT_EQ(a.size(), 1U);
        ASSERT_EQ(b.size(), 1U);
        // The arguments are a list and an index for each side, since a command is compared in the
        // context of the list that holds it.
        EXPECT_EQ(detail::same_command(a, 0, b, 0), c.same);
    }
}

TEST(DrawListCompare, DamagesWhereAChangedCommandWasAndIsAndNothingElse) {
    // Passing -1 inserts nothing, because i starts at 0. Passing 40 puts the extra fill before row
    // 40, which shifts the index of the sixty rows after it. The rows stay within x 0 to 50, so
    // their damage could not be mistaken for that of the square at x 300.
    const auto rows = [](int inserted_at) {
        return [inserted_at](Frame& f) {
            for (int i = 0; i < 100; ++i) {
                if (i == inserted_at) f.fill(Path::rectangle({300, 200, 8, 8}), Color::white());
                f.fill(Path::rectangle({0, static_cast<float>(i) * 3, 50, 2}), Color::black());
            }
        };
    };
    // A command put in damages itself, however many follow it.
    const auto inserted = damage(rows(-1), rows(40));
    ASSERT_EQ(inserted.size(), 1U);
    // The 8 by 8 square at (300, 200) grows by one pixel on each side, which gives (299, 199) and
    // a size of 10 by 10.
    EXPECT_TRUE(near({inserted[0].x, inserted[0].y, inserted[0].width, inserted[0].height},
                     {299, 199, 10, 10}));
    EXPECT_TRUE(damage(rows(40), rows(40)).empty());
    // A text moved by its transform: its old place and its new one.
    const auto label = [](float down) {
        return [down](Frame& f) {
            f.translate({0, down});
            f.fill_text({.content = "gate", .position = {10, 10}});
        };
    };
    // The text and its position are equal in both lists and the transform alone differs, so two
    // rectangles are expected, the old place first. They lie 100 apart, which is the difference
    // between the two translations.
    const auto moved = damage(label(0), label(100));
    ASSERT_EQ(moved.size(), 2U);
    EXPECT_NEAR(moved[1].y - moved[0].y, 100, 1e-3);
    EXPECT_LE(moved[0].y, 10);
}

TEST(DrawListCompare, FindsAChangeInARunOfCommandsSharingTheirStyleStateAndClip) {
    // Ten rows drawn alike but for row 5: its paint, stroke, stamp, transform or clip in one
    // of two odd looks (1 or 2; 0 is the others'). From one odd look to the other, both lists
    // hold as many entries, alike but for one.
    struct Case {
        std::string name;
        std::function<void(Frame&, int row, int look)> row;
    };
    // These three tables are indexed by look, so they need an entry for 0, 1 and 2. Index 0 is
    // what the nine ordinary rows use.
    const std::vector<Stroke> strokes{{.width = 1}, {.width = 3}, {.width = 2}};
    const std::vector<float> radii{2, 3, 2.5F};
    const std::vector<Color> paints{Color::black(), Color::white(), Color::rgb(1, 0, 0)};
    const std::vector<Case> cases = {
        {"paint",
         [&](Frame& f, int row, int look) {
             f.fill(Path::rectangle({0, row * 10.0F, 50, 8}), paints[look]);
         }},
        {"stroke",
         [&](Frame& f, int row, int look) {
             f.stroke(Path::line({0, row * 10.0F}, {50, row * 10.0F}), strokes[look]);
         }},
        {"stamp",
         [&](Frame& f, int row, int look) {
             const std::vector<Point> at{{5, row * 10.0F}};
             f.draw_stamps({.path = Path::circle({0, 0}, radii[look]), .fill = Color::white()}, at);
         }},
        {"transform",
         [](Frame& f, int row, int look) {
             // The push and pop keep each translation to its own row. Without them the offsets
             // would add up, and a change in row 5 would also move the rows after it.
             f.push();
             f.translate({static_cast<float>(look), row * 10.0F});
             f.fill(Path::rectangle({0, 0, 50, 8}), Color::white());
             f.pop();
         }},
        {"clip",
         [](Frame& f, int row, int look) {
             // The clip is 40, 30 or 20 wide for looks 0, 1 and 2. The fill is 50 wide and so is
             // cut in every case, which means a changed clip really changes what shows.
             f.push_clip({0, row * 10.0F, 40.0F - static_cast<float>(look) * 10, 8});
             f.fill(Path::rectangle({0, row * 10.0F, 50, 8}), Color::white());
             f.pop_clip();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = [&c](int look) {
            return [&c, look](Frame& f) {
                for (int row = 0; row < 10; ++row)
                    c.row(f, row, row == 5 ? look : 0);
            };
        };
        EXPECT_TRUE(damage(rows(0), rows(0)).empty());
        EXPECT_TRUE(damage(rows(1), rows(1)).empty());
        // Going from 0 to 1 breaks a uniform run at row 5, while 1 to 2 compares two lists that
        // are already broken at the same row.
        for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 2}}) {
            const auto found = damage(rows(from), rows(to));
            ASSERT_FALSE(found.empty());
            // Row 5's band only: row 4's reach starts at 39 at the latest, row 6's ends at 62
            // at the earliest.
            for (const auto& rect : found) {
                // Row 5 starts at y 50. The largest stamp, of radius 3, begins at 46 with its edge
                // pixel, and the 8 high fill ends at 59, so 44 to 60 leaves a little room on both
                // sides.
                EXPECT_GE(rect.y, 44);
                EXPECT_LE(rect.y + rect.height, 60);
            }
        }
    }
}

// The rows end at y 98, so outer heights of 300 and 200 both contain them and each row's own clip
// cuts the same area. Every fill is nevertheless expected as damage, two rectangles for each of
// the ten.
TEST(DrawListCompare, AChangedClipAroundTheirOwnDamagesEveryCommandInside) {
    const auto rows = [](float outer_height) {
        return [outer_height](Frame& f) {
            f.push_clip({0, 0, 400, outer_height});
            for (int row = 0; row < 10; ++row) {
                f.push_clip({0, row * 10.0F, 40, 8});
                f.fill(Path::rectangle({0, row * 10.0F, 50, 8}), Color::white());
                f.pop_clip();
            }
            f.pop_clip();
        };
    };
    EXPECT_TRUE(damage(rows(300), rows(300)).empty());
    EXPECT_EQ(damage(rows(300), rows(200)).size(), 20U);
}

TEST(DrawListReach, HoldsAStrokesWholeWidthAndAnAntialiasedEdge) {
    // With a width of 10 the half width is 5. The miter case doubles it to reach 11 with the edge
    // pixel, and the round case multiplies it by the square root of two to reach about 8.07. A
    // width of 0 is expected to reach as far as a stroke one unit wide, about 1.71.
    struct Case {
        std::string name;
        Stroke stroke;
        float reach;
    };
    // Around a 10 by 10 square: half the width times the corner's reach, and a pixel.
    const std::vector<Case> cases = {
        {"miter joins", {.width = 10, .join = LineJoin::Miter}, 10 + 1},
        {"round joins", {.width = 10, .join = LineJoin::Round}, 5 * std::sqrt(2.0F) + 1},
        {"a hairline", {.width = 0, .join = LineJoin::Bevel}, 0.5F * std::sqrt(2.0F) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawList list(recorded([&](Frame& f) {
            f.stroke(Path::rectangle({0, 0, 10, 10}), c.stroke);
        }));
        Measuring measuring;
        const auto& reach = list.reach(0, measuring.measure);
        ASSERT_TRUE(reach.has_value());
        // The square starts at 0, so the ink starts at minus the reach, and the width grows by the
        // reach on both sides: 10 + 2 * 11 = 32 for the miter case. No clip was pushed, which
        // counts as being within it.
        EXPECT_NEAR(reach->ink.x, -c.reach, 1e-3);
        EXPECT_NEAR(reach->ink.width, 10 + 2 * c.reach, 1e-3);
        EXPECT_TRUE(reach->within_clip);
    }
}

TEST(DrawListReach, IsCutToItsClipAndNeedsItOnlyWhenItCrossesIt) {
    const DrawList list(recorded([](Frame& f) {
        f.push_clip({0, 0, 100, 100});
        f.fill(Path::rectangle({10, 10, 20, 20}), Color::white());
        f.fill(Path::rectangle({90, 90, 20, 20}), Color::white());
        f.fill(Path::rectangle({200, 200, 20, 20}), Color::white());
        // The rotation applies to both the clip and the fill that follow. The fill does lie inside
        // that clip, but the test expects the cautious answer, which keeps the clip in use.
        f.rotate(0.3F);
        f.push_clip({0, 0, 50, 50});
        f.fill(Path::rectangle({10, 10, 5, 5}), Color::white());
    }));
    Measuring measuring;
    // The third fill is recorded although its clip hides it. Hidden commands are recognized by
    // reach(), which returns no value, and not by leaving them out of the list, so the indices
    // below match the order of the fills.
    ASSERT_EQ(list.size(), 4U);
    EXPECT_TRUE(list.reach(0, measuring.measure)->within_clip);
    EXPECT_FALSE(list.reach(1, measuring.measure)->within_clip);
    // With its edge pixel the fill would span 89 to 111 on both axes. The clip ends at 100, which
    // leaves 11.
    EXPECT_TRUE(near(list.reach(1, measuring.measure)->ink, {89, 89, 11, 11}));
    EXPECT_FALSE(list.reach(2, measuring.measure).has_value()) << "wholly outside its clip";
    // A turned clip is smaller than its box: the box cannot tell the fill needs no clip.
    EXPECT_FALSE(list.reach(3, measuring.measure)->within_clip);
}

TEST(DrawListReach, TakesARectangleOfNegativeSizeOverTheOtherSideOfItsCorner) {
    const DrawList list(recorded([](Frame& f) {
        f.fill(Path::rectangle({50, 40, -20, -10}), Color::white());
    }));
    Measuring measuring;
    ASSERT_TRUE(list.reach(0, measuring.measure).has_value());
    // A corner at (50, 40) with size (-20, -10) covers x 30 to 50 and y 30 to 40. The edge pixel
    // makes that (29, 29) with size 22 by 12.
    EXPECT_TRUE(near(list.reach(0, measuring.measure)->ink, {29, 29, 22, 12}));
}

TEST(RecordingFrameInput, LeavesOutWhatIsNotFinite) {
    const auto commands = recorded([](Frame& f) {
        f.fill(Path::rectangle({std::nanf(""), 0, 4, 4}), Color::white());
        f.stroke(Path::line({0, 0}, {INFINITY, 3}), Stroke{});
        f.fill_text({.content = "x", .position = {0, 0}, .size = std::nanf("")});
        f.set_opacity(std::nanf(""));
        f.fill(Path::rectangle({0, 0, 4, 4}), Color::white());
        // Nothing was pushed, so these calls have no state to restore and must do no harm.
        f.pop();
        f.pop();
    });
    // The fill, the stroke and the text with a NaN or infinite number each leave no command. The
    // fill after them has finite geometry and is kept, even though its opacity ends up as 0.
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_EQ(std::get<RecordingFrame::Fill>(commands.command(0)).opacity, 0) << "NaN opacity is 0";
}

/// A canvas on a shown window that draws a dark field, rows of text and, while `caret` is
/// set, a caret.
struct CaretCanvas {
    struct Blink {
        bool caret = true;
    };
    CaretCanvas() {
        window.resize(400, 200);
        // The window is the Qt parent and deletes the canvas, so the raw pointer is valid as long
        // as the window is.
        canvas = new CanvasWidget(&window);
        canvas->setGeometry(0, 0, 400, 200);
        Program<Blink, Blink> program;
        // The callback captures this and reads the caret flag each time it draws, so the object
        // must stay where it was built, and a changed flag shows up at the next refresh().
        program.draw = [this](const Blink&, Frame& f, Rectangle bounds, std::optional<Point>) {
            f.fill(Path::rectangle(bounds), Color::rgb(0.1, 0.1, 0.12));
            for (int row = 0; row < 8; ++row) {
                f.fill_text({.content = "row " + std::to_string(row) + " of output",
                             .position = {4, static_cast<float>(row) * 22}});
            }
            if (*caret) f.fill(Path::rectangle({120, 60, 2, 16}), Color::white());
        };
        canvas->set_program(erase(std::move(program)));
        window.show();
        // This produces the first frame, so a test can read last_damage() straight after
        // construction.
        canvas->refresh();
    }
    QWidget window;
    CanvasWidget* canvas = nullptr;
    std::shared_ptr<bool> caret = std::make_shared<bool>(true);
};

TEST(CanvasDamage, RepaintsOnlyWhatChanged) {
    CaretCanvas shown;
    // There is no earlier frame to compare with, so the damage is the full canvas.
    EXPECT_EQ(shown.canvas->last_damage(), QRegion(0, 0, 400, 200)) << "the first frame";
    shown.canvas->refresh();
    EXPECT_TRUE(shown.canvas->last_damage().isEmpty()) << "an unchanged frame";
    *shown.caret = false;
    shown.canvas->refresh();
    const QRect blink = shown.canvas->last_damage().boundingRect();
    // The caret covers x 120 to 122 and y 60 to 76, and the allowed box adds two pixels on each
    // side. Testing the bounding rectangle means that a stray damaged pixel elsewhere would fail
    // too.
    EXPECT_TRUE(QRect(118, 58, 6, 20).contains(blink)) << "a caret blink: only the caret";
    EXPECT_TRUE(blink.contains(QRect(120, 60, 2, 16)));
    shown.canvas->resize(300, 200);
    shown.canvas->refresh();
    EXPECT_EQ(shown.canvas->last_damage(), QRegion(0, 0, 300, 200)) << "a new size";
}

TEST(CanvasDamage, TheFullDamageSwitchRepaintsWhole) {
    CaretCanvas shown;
    {
        // The variable is set after the canvas was built and has already drawn, so the switch has
        // to take effect at the next refresh(). It lasts until the end of this block.
        const tarvex_testing::ScopedEnvironment on({{tarvex_renderer::switches::kFullDamage, "1"}});
        *shown.caret = false;
        shown.canvas->refresh();
        EXPECT_EQ(shown.canvas->last_damage(), QRegion(0, 0, 400, 200));
    }
    // A value of "0" must count as off, and not merely as set. The caret was hidden in the block
    // above, so showing it again is a change to one command, and the damage shrinks back to the
    // caret's box.
    const tarvex_testing::ScopedEnvironment zero({{tarvex_renderer::switches::kFullDamage, "0"}});
    *shown.caret = true;
    shown.canvas->refresh();
    EXPECT_TRUE(QRect(118, 58, 6, 20).contains(shown.canvas->last_damage().boundingRect()));
}

} // namespace
} // namespace tarvex_toolkit::canvas
