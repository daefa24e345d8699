#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include "canvas/canvas_widget.hpp"
#include "reconcile/reconciler.hpp"
#include "widgets/terminal_fixture.hpp"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::widgets::split_terminal_pane {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace tb = terminal_buffer;
using element::Point;
using element::Rectangle;

constexpr Rectangle kBounds{0, 0, 412, 400};

std::shared_ptr<tb::TerminalBuffer> numbered_rows(int count) {
    auto buffer = std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(1000, 0));
    for (int i = 1; i <= count; ++i) {
        tb::terminal_buffer_push(*buffer, testing::terminal_line("row " + std::to_string(i)));
        tb::end_line(*buffer);
    }
    return buffer;
}

class SplitTerminalPaneTest : public ::testing::Test {
protected:
    void use(std::shared_ptr<tb::TerminalBuffer> buffer) {
        input_ = {.buffer = std::move(buffer),
                  .selection = std::make_shared<tb::TerminalSelection>(),
                  .look = testing::terminal_test_look(),
                  .links = true};
        state_ = {};
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    }
    SplitOutcome send(const canvas::Event& event, Point cursor, double now = 0) {
        return split_pane_update(input_, state_, event, kBounds, cursor, now);
    }
    SplitOutcome wheel(float lines, bool pixels = false) {
        return send(canvas::WheelScrolled{pixels, 0, lines}, {100, 100});
    }

    SplitPaneInput input_;
    SplitState state_;
};

TEST_F(SplitTerminalPaneTest, WheelScrollsBackAndForthBetweenTheOldestAndNewestRow) {
    use(numbered_rows(50));
    struct Case {
        const char* name;
        float lines;
        bool pixels;
        float anchor;
        bool split;
    };
    // Applied in order, each from where the previous left off.
    const Case cases[] = {
        {"one notch up from the bottom", 1, false, 49, true},
        {"down past the bottom", -5, false, 50, false},
        {"touchpad pixels move at most one row", 35, true, 49, true},
        {"up to the oldest row", 100, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(wheel(c.lines, c.pixels).capture);
        EXPECT_EQ(state_.anchor, c.anchor);
        EXPECT_EQ(state_.split, c.split);
    }
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    EXPECT_TRUE(state_.scrollback.rows.empty());
}

TEST_F(SplitTerminalPaneTest, AScrolledBackPaneKeepsALiveStripOfTheNewestRows) {
    use(numbered_rows(50));
    wheel(1);
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    EXPECT_EQ(state_.live_bounds, (Rectangle{0, 200, 400, 200}));
    EXPECT_EQ(state_.scrollback_bounds, (Rectangle{0, 0, 400, 200}));
    EXPECT_EQ(state_.scrollback.bottom_index, 49u);
    EXPECT_EQ(state_.live.bottom_index, 50u);

    // New output moves the live strip, not the scrollback view.
    tb::terminal_buffer_push(*input_.buffer, testing::terminal_line("row 51"));
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    EXPECT_EQ(state_.scrollback.bottom_index, 49u);
    EXPECT_EQ(state_.live.bottom_index, 51u);
}

TEST_F(SplitTerminalPaneTest, ThumbIsAtLeast32PixelsUnlessTheTrackIsShorter) {
    struct Case {
        float track;
        float height;
        float top;
    };
    const SplitScrollbar bar{.start = 0, .end = 10000, .page = 20, .value = 10000};
    for (const Case& c : {Case{400, 32, 368}, Case{20, 20, 0}}) {
        SCOPED_TRACE(c.track);
        ScrollbarState state;
        layout_scrollbar(bar, state, c.track);
        EXPECT_EQ(state.thumb.height, c.height);
        EXPECT_EQ(state.thumb.y, c.top);
    }
}

TEST_F(SplitTerminalPaneTest, DraggingTheThumbScrollsButAShortBufferStaysLive) {
    use(numbered_rows(100));
    const Point thumb{406, state_.scrollbar.thumb.y + 5};
    EXPECT_TRUE(send(canvas::ButtonPressed{canvas::MouseButton::Left}, thumb).capture);
    send(canvas::CursorMoved{{406, 5}}, {406, 5});
    EXPECT_TRUE(state_.split);
    EXPECT_LT(state_.anchor, 10);
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, {406, 5});

    use(numbered_rows(5)); // 20 rows fit
    send(canvas::ButtonPressed{canvas::MouseButton::Left}, {406, state_.scrollbar.thumb.y + 5});
    send(canvas::CursorMoved{{406, 0}}, {406, 0});
    EXPECT_FALSE(state_.split);
}

TEST_F(SplitTerminalPaneTest, SelectionDragBelowThePaneScrollsTowardTheNewestRows) {
    use(numbered_rows(100));
    wheel(20); // anchor 80
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    send(canvas::ButtonPressed{canvas::MouseButton::Left}, {10, 190});
    ASSERT_TRUE(tb::is_selecting(*input_.selection));

    // 10 pixels below with 20-pixel lines: 3.5 rows per second.
    const Point below{10, kBounds.height + 10};
    for (double now : {0.0, 0.1, 0.2, 0.3}) {
        send(canvas::CursorMoved{below}, below, now);
    }
    EXPECT_EQ(state_.anchor, 81);
    EXPECT_NEAR(state_.fraction, 0.05, 1e-4);
    // The selection reaches the bottom row of the live strip.
    EXPECT_EQ(tb::selection_bounds(*input_.selection)->second.row, 100u);

    // Back inside, scrolling stops and the step clock restarts.
    send(canvas::CursorMoved{{10, 300}}, {10, 300}, 0.4);
    EXPECT_FALSE(state_.last_autoscroll);
    EXPECT_EQ(state_.fraction, 0);
}

struct LinkClicked {
    TerminalLinkClick click;
};
using Message = std::variant<LinkClicked>;

element::Element<Message> view(const SplitPaneInput& input) {
    SplitTerminalPane<Message> pane{
        .buffer = input.buffer,
        .selection = input.selection,
        .look = input.look,
        .on_link = [](TerminalLinkClick click) { return Message(LinkClicked{std::move(click)}); }};
    return split_terminal_pane(std::move(pane)).id("terminal").into();
}

void send_mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/// Whether some pixel in rows [top, bottom) is clearly red.
bool has_red(const QImage& image, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) return true;
        }
    }
    return false;
}

TEST_F(SplitTerminalPaneTest, AsAnElementKeepsItsScrollAcrossRebuildsPaintsAndCopies) {
    auto buffer = numbered_rows(30);
    tb::terminal_buffer_push(*buffer, std::make_shared<const tarvex_core::session::StyledLine>(
                                          tarvex_core::session::styled_line_from_text(
                                              "newest", tarvex_core::session::Color::Ansi{1})));
    use(buffer);
    QWidget host;
    host.resize(412, 400);
    std::vector<Message> sent;
    tarvex_toolkit::reconcile::Reconciler reconciler(
        host, [&](element::AnyMessage m) { sent.push_back(std::any_cast<Message>(m)); });
    host.show();
    reconciler.reconcile(view(input_).shared_node());
    QWidget* widget = reconciler.widget_by_id("terminal");
    ASSERT_NE(widget, nullptr);
    widget->resize(412, 400);

    // The red newest row sits at the bottom of the pane.
    const QImage live = widget->grab().toImage();
    EXPECT_TRUE(has_red(live, 380, 400));
    EXPECT_FALSE(has_red(live, 0, 380));

    QWheelEvent up(QPointF(100, 100), widget->mapToGlobal(QPointF(100, 100)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &up);
    reconciler.reconcile(view(input_).shared_node()); // a rebuild keeps the scroll position
    const auto& cell = std::any_cast<const SplitPaneCell&>(
        static_cast<tarvex_toolkit::canvas::CanvasWidget*>(widget)->state());
    EXPECT_TRUE(cell.state->split);
    EXPECT_EQ(cell.state->anchor, 30);
    // The red row is now only in the live strip, and the scrollback view ends at row 30.
    const QImage scrolled = widget->grab().toImage();
    EXPECT_TRUE(has_red(scrolled, 380, 400));
    EXPECT_FALSE(has_red(scrolled, 0, 200));

    // Drag over the bottom row, then Ctrl+C with the focus elsewhere in the window.
    send_mouse(*widget, QEvent::MouseButtonPress, {1, 390}, Qt::LeftButton);
    send_mouse(*widget, QEvent::MouseMove, {300, 390}, Qt::LeftButton);
    send_mouse(*widget, QEvent::MouseButtonRelease, {300, 390}, Qt::NoButton);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&host, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "newest");
    EXPECT_TRUE(sent.empty());
}

} // namespace
} // namespace tarvex_ui::widgets::split_terminal_pane
