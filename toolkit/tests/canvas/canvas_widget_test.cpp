/*
 * Drives canvas widgets through a host that turns a view into Qt widgets, then reads back
 * messages, widget state and grabbed pixels. Each test hands over a `Program` whose functions
 * draw, answer events with actions or ask for frames; the widget keeps the program's state and
 * acts on what `update` returns. Messages gather in the host until `take` empties it, so a test
 * that judges a single step first takes what earlier steps sent.
 */
#include "canvas/canvas_widget.hpp"

#include "canvas/program.hpp"
#include "support/reconciled_host.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <chrono>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

struct Clicked {
    int count;
};
struct Escaped {};
using Message = std::variant<Clicked, Escaped>;

// Kept by the widget and passed to the program's functions, which is why it can outlast the
// program that first used it.
struct Counter {
    int clicks = 0;
};

// Red until clicked, then green; Escape anywhere in the window is reported.
Program<Message, Counter> counter_program() {
    Program<Message, Counter> program;
    program.draw = [](const Counter& state, Frame& frame, Rectangle bounds, std::optional<Point>) {
        frame.fill(Path::rectangle(bounds),
                   state.clicks == 0 ? Color::rgb(1, 0, 0) : Color::rgb(0, 1, 0));
    };
    program.update = [](Counter& state, const Event& event, Rectangle,
                        std::optional<Point>) -> Action<Message> {
        if (std::holds_alternative<ButtonPressed>(event)) {
            ++state.clicks;
            // The count is raised first, so the message carries the new value: the first click
            // sends 1.
            return {.message = Clicked{state.clicks}, .redraw = true, .capture = true};
        }
        if (const auto* key = std::get_if<KeyPressed>(&event); key && key->key.is_named("Escape")) {
            // Not captured: the canvas reports the key but leaves it to the focused widget.
            return {.message = Escaped{}, .redraw = false, .capture = false};
        }
        return {};
    };
    return program;
}

// The input answers typing with `Escaped` as well, but the tests that show this view type no text,
// so an `Escaped` there comes from the canvas.
Element<Message> view() {
    return column<Message>({
        canvas<Message>(counter_program()).id("canvas").height(Length::fixed(100)).into(),
        text_input<Message>("type", "").id("input").on_input([](std::string) { return Escaped{}; }),
    });
}

TEST(CanvasWidget, KeepsItsStateAcrossRebuildsAndDrawsIt) {
    testing::ReconciledHost<Message> host;
    host.show(view());
    // From here on `canvas` names the widget and hides the function template. The pointer is used
    // again after the second `show`, which relies on the widget being reused and not rebuilt.
    auto* canvas = static_cast<CanvasWidget*>(host.reconciler().widget_by_id("canvas"));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->grab().toImage().pixelColor(5, 5), QColor(255, 0, 0));

    host.click(host.centre_of(*canvas));
    host.click(host.centre_of(*canvas));
    auto sent = host.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<Clicked>(sent[1]).count, 2);

    host.show(view()); // a new program of the same state type keeps the state
    EXPECT_EQ(std::any_cast<const Counter&>(canvas->state()).clicks, 2);
    EXPECT_EQ(canvas->grab().toImage().pixelColor(5, 5), QColor(0, 255, 0));
}

TEST(CanvasWidget, SeesKeysWhileTheFocusIsElsewhereInItsWindow) {
    testing::ReconciledHost<Message> host;
    host.show(view());
    QWidget* input = host.reconciler().widget_by_id("input");
    input->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event goes to the input, not to the canvas, so the canvas can only learn of it through
    // the window they share.
    QApplication::sendEvent(input, &escape);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Escaped>(sent[0]));
}

// A canvas whose keys are its own shortcuts takes the focus from a text field on a press; a
// plain one, as beside a command line, leaves it there.
TEST(CanvasWidget, APressTakesTheFocusFromATextFieldOnlyWhenTheCanvasAsks) {
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "takes the focus" : "leaves the focus");
        auto made = canvas<Message>(counter_program()).id("canvas").height(Length::fixed(100));
        if (takes) made.takes_focus();
        testing::ReconciledHost<Message> host;
        host.show(column<Message>({
            made.into(),
            text_input<Message>("type", "").id("input").on_input([](std::string) {
                return Escaped{};
            }),
        }));
        QWidget* canvas = host.reconciler().widget_by_id("canvas");
        QWidget* input = host.reconciler().widget_by_id("input");
        input->setFocus();
        // Without this check the `takes` case could pass although the focus never was in the text
        // field.
        ASSERT_TRUE(input->hasFocus());
        host.click(host.centre_of(*canvas));
        // Exactly one of the two has the focus after the press: the canvas when `takes` is true,
        // otherwise the input.
        EXPECT_EQ(canvas->hasFocus(), takes);
        EXPECT_EQ(input->hasFocus(), !takes);
    }
}

// Like a terminal pane: a press on it arms Ctrl+C, which it then takes; a press anywhere
// else in the window disarms it.
struct Armed {
    bool armed = false;
};
Program<Message, Armed> copy_program() {
    Program<Message, Armed> program;
    program.update = [](Armed& state, const Event& event, Rectangle bounds,
                        std::optional<Point> cursor) -> Action<Message> {
        if (std::holds_alternative<ButtonPressed>(event)) {
            // Presses elsewhere in the window have to arrive here too, or nothing would disarm the
            // canvas. An absent cursor disarms it as well.
            state.armed = cursor && bounds.contains(*cursor);
            // Only a press on the canvas is captured; one in the input line passes on and still
            // puts the caret there.
            return {.message = std::nullopt, .redraw = false, .capture = state.armed};
        }
        const auto* key = std::get_if<KeyPressed>(&event);
        const bool copy = key && key->modifiers.control &&
                          key->key.kind == keyboard::Key::Kind::Character && key->key.value == "c";
        // An unarmed canvas returns the empty action, so Ctrl+C stays with the focused widget.
        if (!copy || !state.armed) return {};
        return {.message = Escaped{}, .redraw = false, .capture = true};
    };
    return program;
}

// Unlike `view`, the input here answers with `Clicked`, so any `Escaped` in this test comes from
// the canvas.
TEST(CanvasWidget, AKeyItTakesNeverReachesTheFocusedWidgetAndPressesElsewhereReachIt) {
    testing::ReconciledHost<Message> host;
    host.show(column<Message>({
        canvas<Message>(copy_program()).id("canvas").height(Length::fixed(100)).into(),
        text_input<Message>("type", "").id("input").on_input([](std::string) {
            return Clicked{0};
        }),
    }));
    auto* canvas = host.reconciler().widget_by_id("canvas");
    auto* input = qobject_cast<QLineEdit*>(host.reconciler().widget_by_id("input"));
    ASSERT_NE(input, nullptr);
    input->setFocus();
    input->setText("kept");
    input->selectAll();
    // Sends the key straight to the input line, whose own copy would put "kept" on the clipboard.
    // The clipboard text therefore shows whether the line edit handled the key.
    const auto ctrl_c = [&] {
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
        return QApplication::sendEvent(input, &copy);
    };

    // A known starting text, different from the input's: finding it unchanged after Ctrl+C proves
    // that the line edit copied nothing.
    QGuiApplication::clipboard()->setText("before");
    host.click(host.centre_of(*canvas));
    // Drops whatever the steps so far have sent, so that the count below covers the key alone.
    host.take();
    ASSERT_TRUE(ctrl_c());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "the input line copied too";
    auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Escaped>(sent[0])) << "the canvas took the copy";

    // A press in the input line disarms the canvas: the key is the input's again.
    host.click(host.centre_of(*input));
    host.take();
    input->selectAll(); // the click put the caret down
    ctrl_c();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    for (const Message& message : host.take()) {
        EXPECT_FALSE(std::holds_alternative<Escaped>(message));
    }
    EXPECT_FALSE(std::any_cast<const Armed&>(static_cast<CanvasWidget*>(canvas)->state()).armed);
}

/// Runs Qt's event loop until `done` holds or `timeout` passes; true when `done` held.
bool process_until(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // `done` is asked before the deadline is checked, so a condition that already holds gives true
    // even with a zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Returns when no events are left or after about 5 ms, so `done` and the deadline are
        // looked at again often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One entry for each `FrameTick` handled, holding the time the tick carried.
struct Ticks {
    std::vector<std::chrono::steady_clock::time_point> times;
};

// A click asks for frames, which keep coming until three have arrived.
Program<Message, Ticks> three_frames_program() {
    Program<Message, Ticks> program;
    program.update = [](Ticks& state, const Event& event, Rectangle,
                        std::optional<Point>) -> Action<Message> {
        // `next_frame` asks for one tick only; to keep them coming, the answer to each tick has to
        // ask again.
        if (std::holds_alternative<ButtonPressed>(event)) return {.next_frame = true};
        if (const auto* tick = std::get_if<FrameTick>(&event)) {
            state.times.push_back(tick->now);
            // The size is read after the push: it is 1, 2, then 3, so the first two ticks ask for
            // another and the third does not.
            return {.next_frame = state.times.size() < 3};
        }
        return {};
    };
    return program;
}

TEST(CanvasWidget, TicksEveryFrameWhileTheProgramAsksAndNoLonger) {
    testing::ReconciledHost<Message> host;
    host.show(canvas<Message>(three_frames_program()).id("canvas").into());
    auto* canvas = static_cast<CanvasWidget*>(host.reconciler().widget_by_id("canvas"));
    ASSERT_NE(canvas, nullptr);
    // Refers to the state inside the widget, so ticks that arrive later show up here without
    // fetching it again.
    const auto& ticks = std::any_cast<const Ticks&>(canvas->state());
    EXPECT_FALSE(canvas->frame_requested());

    host.click(host.centre_of(*canvas));
    EXPECT_TRUE(canvas->frame_requested());
    // Five seconds is only the upper limit for a slow machine; the wait ends with the third tick.
    ASSERT_TRUE(process_until(std::chrono::seconds(5), [&] { return ticks.times.size() == 3; }));
    EXPECT_FALSE(canvas->frame_requested());
    // Strictly later times show that each tick belongs to a frame of its own.
    EXPECT_LT(ticks.times[0], ticks.times[1]);
    EXPECT_LT(ticks.times[1], ticks.times[2]);
}

// An animation set going outside the canvas (a model change) starts ticks when the view hands
// the canvas its next program; an idle one starts none.
TEST(CanvasWidget, AProgramThatWantsFramesWhenHandedOverIsTickedUntilItStopsAsking) {
    // Stands for the model outside the canvas: the number of ticks still wanted, shared by the
    // test and by every program made below.
    auto wanted = std::make_shared<int>(0);
    const auto program = [&] {
        Program<Message, Ticks> made;
        made.update = [wanted](Ticks& state, const Event& event, Rectangle,
                               std::optional<Point>) -> Action<Message> {
            if (const auto* tick = std::get_if<FrameTick>(&event)) {
                state.times.push_back(tick->now);
                // Starting from 2, the first tick leaves 1 and asks for another; the second leaves
                // 0 and ends the run.
                return {.next_frame = --*wanted > 0};
            }
            return {};
        };
        // Needed to get started: `update` asks for frames only in answer to a tick, and none has
        // come yet.
        made.wants_frame = [wanted](const Ticks&) { return *wanted > 0; };
        return canvas<Message>(std::move(made)).id("canvas").into();
    };
    testing::ReconciledHost<Message> host;
    host.show(program());
    auto* canvas = static_cast<CanvasWidget*>(host.reconciler().widget_by_id("canvas"));
    ASSERT_NE(canvas, nullptr);
    const auto& ticks = std::any_cast<const Ticks&>(canvas->state());
    EXPECT_FALSE(canvas->frame_requested());

    *wanted = 2;
    // Hands a new program to the same widget, so `canvas` and `ticks` stay valid while the new
    // count is noticed.
    host.show(program());
    EXPECT_TRUE(canvas->frame_requested());
    ASSERT_TRUE(process_until(std::chrono::seconds(5), [&] { return ticks.times.size() == 2; }));
    EXPECT_FALSE(canvas->frame_requested());
    // The count is down to 0, so handing over yet another program must not start the ticks again.
    host.show(program());
    EXPECT_FALSE(canvas->frame_requested());
}

bool is(const QImage& image, QPoint at, QColor color) { return image.pixelColor(at) == color; }

// Every fill of red or blue covers the whole canvas, so the coloured area is exactly what the
// clips let through.
TEST(CanvasWidget, ClipsDrawingToTheIntersectionOfNestedClipsUntilPopped) {
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor green(0, 255, 0);
    Program<Message, Counter> program;
    program.draw = [](const Counter&, Frame& frame, Rectangle bounds, std::optional<Point>) {
        frame.push_clip({10, 10, 20, 20});
        // Shows from (10, 10) up to, but not including, (30, 30).
        frame.fill(Path::rectangle(bounds), Color::rgb(1, 0, 0));
        frame.pop_clip();

        frame.push_clip({50, 0, 40, 40});
        frame.push();
        frame.translate({10, 10});
        frame.push_clip({50, 0, 40, 40}); // (60, 10)-(100, 50) on the canvas
        frame.pop();                      // the clip outlives the transform
        // The outer clip spans (50, 0)-(90, 40) and the inner one (60, 10)-(100, 50), so blue
        // fills their overlap, (60, 10)-(90, 40).
        frame.fill(Path::rectangle(bounds), Color::rgb(0, 0, 1));
        frame.pop_clip();
        frame.pop_clip();

        // Lies below all the clips above, so it would stay hidden if one of them were still in
        // force.
        frame.fill(Path::rectangle({0, 80, 100, 20}), Color::rgb(0, 1, 0));
    };
    testing::ReconciledHost<Message> host;
    host.show(canvas<Message>(program).id("canvas").into());
    const QImage image = host.reconciler().widget_by_id("canvas")->grab().toImage();

    EXPECT_TRUE(is(image, {15, 15}, red));
    // The last pixel inside the first clip, as 10 + 20 = 30 is already outside; (89, 39) is
    // likewise the last one of the overlap.
    EXPECT_TRUE(is(image, {29, 29}, red));
    EXPECT_TRUE(is(image, {60, 10}, blue));
    EXPECT_TRUE(is(image, {89, 39}, blue));
    EXPECT_TRUE(is(image, {5, 90}, green));
    struct Outside {
        const char* name;
        QPoint at;
    };
    // (55, 5) would be blue if the outer clip alone counted, and (95, 45) if the inner clip
    // replaced the outer one instead of narrowing it.
    const Outside outside[] = {
        {"left of the first clip", {5, 15}}, {"below the first clip", {15, 31}},
        {"in the outer clip only", {55, 5}}, {"in the inner clip only", {95, 45}},
        {"right of both", {120, 20}},
    };
    for (const Outside& o : outside) {
        SCOPED_TRACE(o.name);
        // Rules out both fill colours and does not name the one expected, since this program
        // paints nothing at these points.
        EXPECT_FALSE(is(image, o.at, red) || is(image, o.at, blue));
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
