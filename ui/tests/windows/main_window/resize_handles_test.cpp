/*
 * Tests the resize frame at two levels: single handles as plain element trees, then the whole
 * frame reconciled into a real Qt widget. In the second part a synthetic mouse event goes to the
 * child under a point, the reconciler's callback stores the resulting message, and take() hands
 * over the codes gathered since its last call. The widget tests need a QApplication to exist
 * before the fixture is built.
 */
#include "windows/main_window/resize_handles.hpp"

#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tarvex_ui::windows::main_window {
namespace {

namespace element = tarvex_toolkit::element;
using element::CursorShape;

// Null when the handle's root is not a mouse area. The result points into the node the handle
// shares, so the handle must be kept alive while it is read.
const element::MouseAreaProps* area_of(const element::Element<Message>& handle) {
    return std::get_if<element::MouseAreaProps>(&handle.shared_node()->props);
}

// The cursor each builder shows for each code, and the code each press sends unchecked.
TEST(ResizeHandles, EachBuilderShowsItsCursorAndSendsItsCode) {
    struct Case {
        std::string name;
        // A std::function lets the lambda that fixes a 16 by 6 size sit beside the plain builder
        // functions.
        std::function<element::Element<Message>(ResizeEdge)> build;
        std::map<ResizeEdge, CursorShape> cursors;
    };
    // The sized handle picks its cursor from the code: 5 and 6 give the falling diagonal, the
    // others listed the rising one, even 3 and 200, which are no corners. Row and column handles
    // show one cursor for both codes tried.
    const Case cases[] = {
        {"sized",
         [](ResizeEdge edge) { return drag_handle_sized(16, 6, edge); },
         {{0, CursorShape::ResizeDiagonalUp},
          {3, CursorShape::ResizeDiagonalUp},
          {4, CursorShape::ResizeDiagonalUp},
          {5, CursorShape::ResizeDiagonalDown},
          {6, CursorShape::ResizeDiagonalDown},
          {7, CursorShape::ResizeDiagonalUp},
          {200, CursorShape::ResizeDiagonalUp}}},
        {"row",
         drag_handle_row,
         {{0, CursorShape::ResizeVertical}, {1, CursorShape::ResizeVertical}}},
        {"column",
         drag_handle_column,
         {{2, CursorShape::ResizeHorizontal}, {3, CursorShape::ResizeHorizontal}}},
    };
    for (const Case& c : cases) {
        for (const auto& [edge, cursor] : c.cursors) {
            SCOPED_TRACE(c.name + " " + std::to_string(edge));
            const auto handle = c.build(edge);
            const auto* area = area_of(handle);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->cursor, cursor);
            // The predicate accepts whatever node is visited first, so this is the message of the
            // handle's outermost node.
            const auto pressed =
                element::find_first(handle, [](const element::Node&) { return true; }).message();
            ASSERT_TRUE(pressed);
            // The code must come back unaltered: 200 goes in and 200 comes out.
            EXPECT_EQ(std::get<ResizeHandlePressed>(*pressed).edge, edge);
            // One handler set among these is enough to fail, so the handle reacts to nothing
            // besides the press.
            EXPECT_FALSE(area->on_release || area->on_double_click || area->on_right_press ||
                         area->on_right_release || area->on_middle_press ||
                         area->on_middle_release || area->on_enter || area->on_exit ||
                         area->on_move || area->on_scroll);
        }
    }
}

// Shows the frame in a host widget of its own for each test and records what it publishes.
class ResizeHandlesOnScreen : public ::testing::Test {
protected:
    // The size is set before the frame is built and shown; the points in the tests below count on
    // 300 by 200.
    void SetUp() override {
        host_.resize(300, 200);
        reconciler_.reconcile(resize_handles().shared_node());
        host_.show();
        settle();
    }
    // Handling a posted event, such as a layout request, can post another, so one pass might leave
    // the children without their final geometry. The fixed number of rounds keeps this from
    // looping for ever.
    static void settle() {
        for (int round = 0; round < 6; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // sendEvent skips the window system's own hit testing, so the receiver and its local
    // coordinates are worked out here.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QWidget* target = host_.childAt(at);
        // childAt gives null where no child lies, as the centre of the frame may; the host then
        // takes the event itself.
        if (target == nullptr) target = &host_;
        const QPointF local = target->mapFrom(&host_, QPointF(at));
        // Qt leaves the button being released out of the held buttons, while a press includes its
        // own.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, local, host_.mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    std::vector<ResizeEdge> take() {
        std::vector<ResizeEdge> edges;
        // The exchange empties the record before the loop starts, and the old list lives until the
        // loop ends.
        for (const Message& message : std::exchange(sent_, {}))
            edges.push_back(std::get<ResizeHandlePressed>(message).edge);
        return edges;
    }

    // The reconciler comes last because it refers to the host and its callback writes to the list;
    // it is therefore destroyed before both.
    QWidget host_;
    std::vector<Message> sent_;
    tarvex_toolkit::reconcile::Reconciler reconciler_{
        host_,
        [this](element::AnyMessage message) { sent_.push_back(std::any_cast<Message>(message)); }};
};

// Where each code sits in the frame: both pieces of a corner answer with its code, the bands
// between them with theirs, and the centre with nothing.
TEST_F(ResizeHandlesOnScreen, EveryPieceOfTheFrameAnswersWithItsCode) {
    // The points spell out the codes: 0 top, 1 bottom, 2 right, 3 left, 4 top right, 5 top left, 6
    // bottom right, 7 bottom left. Each corner is probed along both of its sides, as (14, 3) and
    // (3, 14) for 5.
    const std::pair<QPoint, std::vector<ResizeEdge>> points[] = {
        {{3, 3}, {5}},    {{14, 3}, {5}},    {{3, 14}, {5}},    {{150, 3}, {0}},   {{296, 3}, {4}},
        {{286, 3}, {4}},  {{296, 14}, {4}},  {{3, 100}, {3}},   {{296, 100}, {2}}, {{3, 185}, {7}},
        {{14, 197}, {7}}, {{150, 197}, {1}}, {{296, 185}, {6}}, {{286, 197}, {6}}, {{150, 100}, {}},
    };
    for (const auto& [at, edges] : points) {
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        // Sent before the codes are taken, so a release that published something would show up as
        // an extra code.
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        EXPECT_EQ(take(), edges);
    }
}

TEST_F(ResizeHandlesOnScreen, OnlyLeftPressesPublishAndADoubleClickTwice) {
    const QPoint top(150, 3);
    send(QEvent::MouseButtonPress, top, Qt::LeftButton);
    // Taken before the release, which proves that the code goes out on the press.
    EXPECT_EQ(take(), std::vector<ResizeEdge>{0});
    send(QEvent::MouseButtonRelease, top, Qt::LeftButton);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        send(QEvent::MouseButtonPress, top, button);
        send(QEvent::MouseButtonRelease, top, button);
    }
    EXPECT_TRUE(take().empty());
    send(QEvent::MouseButtonPress, top, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, top, Qt::LeftButton);
    // Qt reports the second press of a double click as this event instead of a press, so it has to
    // publish as well: two clicks, two zeros.
    send(QEvent::MouseButtonDblClick, top, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, top, Qt::LeftButton);
    EXPECT_EQ(take(), (std::vector<ResizeEdge>{0, 0}));
}

// The bands follow the window's size; the corner pieces keep theirs.
TEST_F(ResizeHandlesOnScreen, SideBandsGrowWithTheWindow) {
    // There is no second reconcile; the frame's own layout has to follow the resize once the
    // events have settled.
    host_.resize(500, 400);
    settle();
    // Down the right side, 14 px from the top still belongs to corner 4, while 30 px is already
    // the band with code 2.
    for (const auto& [at, edge] : std::vector<std::pair<QPoint, ResizeEdge>>{
             {{250, 3}, 0}, {{496, 200}, 2}, {{14, 397}, 7}, {{496, 14}, 4}, {{496, 30}, 2}}) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        EXPECT_EQ(take(), std::vector<ResizeEdge>{edge});
    }
}

} // namespace
} // namespace tarvex_ui::windows::main_window
