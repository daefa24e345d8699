#include "canvas/canvas_widget.hpp"

#include "canvas/program.hpp"
#include "support/reconciled_host.hpp"

#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <variant>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

struct Clicked {
    int count;
};
struct Escaped {};
using Message = std::variant<Clicked, Escaped>;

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
            return {.message = Clicked{state.clicks}, .redraw = true, .capture = true};
        }
        if (const auto* key = std::get_if<KeyPressed>(&event); key && key->key.is_named("Escape")) {
            return {.message = Escaped{}, .redraw = false, .capture = false};
        }
        return {};
    };
    return program;
}

Element<Message> view() {
    return column<Message>({
        canvas<Message>(counter_program()).id("canvas").height(Length::fixed(100)).into(),
        text_input<Message>("type", "").id("input").on_input([](std::string) { return Escaped{}; }),
    });
}

TEST(CanvasWidget, KeepsItsStateAcrossRebuildsAndDrawsIt) {
    testing::ReconciledHost<Message> host;
    host.show(view());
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
    QApplication::sendEvent(input, &escape);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Escaped>(sent[0]));
}

} // namespace
} // namespace tarvex_toolkit::canvas
