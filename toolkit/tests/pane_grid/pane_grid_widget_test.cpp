#include "pane_grid/pane_grid_widget.hpp"

#include "pane_grid/view.hpp"
#include "reconcile/reconciler.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::pane_grid {
namespace {

using namespace element;

struct Clicked {
    PaneId pane;
};
struct Dragged {
    DragEvent event;
};
struct Resized {
    ResizeEvent event;
};
struct Closed {
    std::string name;
};
using Message = std::variant<Clicked, Dragged, Resized, Closed>;

Element<Message> grid_view(const State<std::string>& state) {
    return PaneGrid<Message>(state,
                             [](PaneId, const std::string& name, bool) {
                                 return Content<Message>{
                                     .body = text("body " + name).id("body-" + name),
                                     .title = Element<Message>(text("title " + name)),
                                     .controls = button<Message>(text("x"))
                                                     .id("close-" + name)
                                                     .on_press(Closed{name})
                                                     .into(),
                                     .key = name};
                             })
        .on_click([](PaneId pane) { return Clicked{pane}; })
        .on_drag([](DragEvent event) { return Dragged{event}; })
        .on_resize([](ResizeEvent event) { return Resized{event}; });
}

class PaneGridWidgetTest : public ::testing::Test {
protected:
    PaneGridWidgetTest()
        : state_(Configuration<std::string>::split(SplitAxis::Vertical, 0.5f,
                                                   Configuration<std::string>::leaf("a"),
                                                   Configuration<std::string>::leaf("b"))),
          reconciler_(host_, [this](AnyMessage m) { sent_.push_back(std::any_cast<Message>(m)); }) {
        host_.resize(404, 300);
        host_.show();
        show();
    }

    void show() {
        reconciler_.reconcile(grid_view(state_).shared_node());
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Sends a pointer event to the widget under `at` (host coordinates), as Qt would.
    void pointer(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QWidget* target = host_.childAt(at);
        if (!target) target = &host_;
        const QPointF local = target->mapFrom(&host_, QPointF(at));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, host_.mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void drag(QPoint from, QPoint to) {
        pointer(QEvent::MouseButtonPress, from, Qt::LeftButton);
        pointer(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        pointer(QEvent::MouseMove, to, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    PaneId pane(const std::string& name) const {
        for (const auto& [id, data] : state_.panes()) {
            if (*data == name) return id;
        }
        return {};
    }
    template <typename T> std::vector<T> sent() const {
        std::vector<T> found;
        for (const Message& message : sent_) {
            if (const auto* m = std::get_if<T>(&message)) found.push_back(*m);
        }
        return found;
    }

    State<std::string> state_;
    QWidget host_;
    reconcile::Reconciler reconciler_;
    std::vector<Message> sent_;
};

TEST_F(PaneGridWidgetTest, DraggingADividerReportsTheNewRatio) {
    // 404 wide with spacing 4: panes of 200, the divider's centre at x = 202.
    drag({196, 150}, {101, 150});
    const auto resized = sent<Resized>();
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.back().event.split, state_.layout().splits().front());
    EXPECT_FLOAT_EQ(resized.back().event.ratio, 99.0f / 400);
    EXPECT_TRUE(sent<Clicked>().empty()); // the divider took the press
}

TEST_F(PaneGridWidgetTest, TitleBarDragDropsOntoARegionOfAnotherPane) {
    drag({60, 12}, {370, 150});
    const auto dragged = sent<Dragged>();
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(std::get<Picked>(dragged[0].event).pane, pane("a"));
    const auto dropped = std::get<Dropped>(dragged[1].event);
    EXPECT_EQ(dropped.pane, pane("a"));
    EXPECT_EQ(dropped.target, Target(PaneTarget{pane("b"), Region::Right}));
    ASSERT_EQ(sent<Clicked>().size(), 1u);
    EXPECT_EQ(sent<Clicked>().front().pane, pane("a"));
}

TEST_F(PaneGridWidgetTest, DropOnItselfCancelsAndControlsDoNotPick) {
    drag({60, 12}, {100, 150});
    auto dragged = sent<Dragged>();
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Canceled>(dragged[1].event));

    sent_.clear();
    QWidget* close = reconciler_.widget_by_id("close-b");
    ASSERT_NE(close, nullptr);
    const QPoint on_close = close->mapTo(&host_, close->rect().center());
    drag(on_close, on_close + QPoint(0, 100));
    EXPECT_TRUE(sent<Dragged>().empty());
}

TEST_F(PaneGridWidgetTest, PanesKeepTheirWidgetsWhenTheyMove) {
    QWidget* body_a = reconciler_.widget_by_id("body-a");
    QWidget* body_b = reconciler_.widget_by_id("body-b");
    ASSERT_TRUE(state_.drop(pane("a"), PaneTarget{pane("b"), Region::Center}));
    show();
    EXPECT_EQ(reconciler_.widget_by_id("body-a"), body_a);
    EXPECT_EQ(reconciler_.widget_by_id("body-b"), body_b);
    EXPECT_GT(body_a->mapTo(&host_, QPoint(0, 0)).x(), 200);
    EXPECT_LT(body_b->mapTo(&host_, QPoint(0, 0)).x(), 200);
}

} // namespace
} // namespace tarvex_toolkit::pane_grid
