/*
 * Drives real pane grid widgets with synthetic Qt events and checks the messages they send. One
 * fixture holds a single grid and covers dividers, title bar drags and widget reuse; the other
 * holds two windows and covers panes carried between grids as drag data. In both, a view is built
 * from a State, a reconciler turns it into widgets under a host, and its callback stores each
 * message in a list that the tests read. The widgets only report: a State changes when a test
 * changes it, and the view must then be reconciled again. Queued events have to run before
 * positions are read, since layout depends on them.
 */
#include "pane_grid/pane_grid_widget.hpp"

#include "pane_grid/view.hpp"
#include "reconcile/reconciler.hpp"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::pane_grid {
namespace {

using namespace element;

// These structs wrap the grid's events so that each kind is a type of its own in Message, which
// lets of_kind pick them out.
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
struct Got {
    Received event;
};
using Message = std::variant<Clicked, Dragged, Resized, Closed, Got>;

// The messages of one kind among `sent`, in order.
template <typename T> std::vector<T> of_kind(const std::vector<Message>& sent) {
    std::vector<T> found;
    for (const Message& message : sent) {
        if (const auto* m = std::get_if<T>(&message)) found.push_back(*m);
    }
    return found;
}

// Gives a default PaneId when the name is not found.
PaneId pane_named(const State<std::string>& state, const std::string& name) {
    for (const auto& [id, data] : state.panes()) {
        if (*data == name) return id;
    }
    return {};
}

// The title, the body and the close button carry the pane's name, and the ids built from it let a
// test find the widgets. The key is the name too, not the place in the grid, so it stays the same
// when a pane moves.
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
        // Handling one event may post others, such as a layout request after a resize, so the
        // queue is run several times before anything is measured.
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Sends a pointer event to the widget under `at` (host coordinates), as Qt would.
    void pointer(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // childAt gives the deepest child at the point, or null where there is none, and then the
        // host itself gets the event. The target is looked up anew for each event, so a move goes
        // to the widget under the point, not to the one that was pressed.
        QWidget* target = host_.childAt(at);
        if (!target) target = &host_;
        const QPointF local = target->mapFrom(&host_, QPointF(at));
        // Qt reports no button for a move; the buttons held down travel in `buttons`, which is
        // already empty on release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, host_.mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Goes by way of the midpoint, so the grid sees the pointer under way before it arrives at the
    // target.
    void drag(QPoint from, QPoint to) {
        pointer(QEvent::MouseButtonPress, from, Qt::LeftButton);
        pointer(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        pointer(QEvent::MouseMove, to, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    PaneId pane(const std::string& name) const { return pane_named(state_, name); }
    template <typename T> std::vector<T> sent() const { return of_kind<T>(sent_); }

    // Members are built in this order, and the reconciler needs the host to exist. On destruction
    // it goes before the host for the same reason.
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
    // The press is 6 to the left of the centre, yet the ratio follows the pointer itself: (101 -
    // 2) / 400, with 2 being half the spacing. The grab offset is not carried along.
    EXPECT_FLOAT_EQ(resized.back().event.ratio, 99.0f / 400);
    EXPECT_TRUE(sent<Clicked>().empty()); // the divider took the press
}

TEST_F(PaneGridWidgetTest, TitleBarDragDropsOntoARegionOfAnotherPane) {
    // Starts in the title of a and ends at 370, which is 166 into the 200 wide pane b and so in
    // its right region, but short of the grid's own edge band.
    drag({60, 12}, {370, 150});
    const auto dragged = sent<Dragged>();
    // Two moves still make one Picked and one Dropped; the moves in between are not reported.
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(std::get<Picked>(dragged[0].event).pane, pane("a"));
    const auto dropped = std::get<Dropped>(dragged[1].event);
    EXPECT_EQ(dropped.pane, pane("a"));
    EXPECT_EQ(dropped.target, Target(PaneTarget{pane("b"), Region::Right}));
    // The press that starts a drag also counts as a click on the pane.
    ASSERT_EQ(sent<Clicked>().size(), 1u);
    EXPECT_EQ(sent<Clicked>().front().pane, pane("a"));
}

TEST_F(PaneGridWidgetTest, DropOnItselfCancelsAndControlsDoNotPick) {
    // Ends in the body of the pane it started from.
    drag({60, 12}, {100, 150});
    auto dragged = sent<Dragged>();
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Canceled>(dragged[1].event));

    // Messages of the first drag must go, or the check for no Dragged below would see them.
    sent_.clear();
    QWidget* close = reconciler_.widget_by_id("close-b");
    ASSERT_NE(close, nullptr);
    // The button sits in the title bar too, so its position is taken from the widget rather than
    // guessed. The drag is long enough to pick up a pane had it begun on the title.
    const QPoint on_close = close->mapTo(&host_, close->rect().center());
    drag(on_close, on_close + QPoint(0, 100));
    EXPECT_TRUE(sent<Dragged>().empty());
}

TEST_F(PaneGridWidgetTest, PanesKeepTheirWidgetsWhenTheyMove) {
    QWidget* body_a = reconciler_.widget_by_id("body-a");
    QWidget* body_b = reconciler_.widget_by_id("body-b");
    // The swap is made on the state alone; show() then has to bring the widgets in line with it.
    ASSERT_TRUE(state_.drop(pane("a"), PaneTarget{pane("b"), Region::Center}));
    show();
    // The same addresses mean that the widgets were moved, not rebuilt, so what they hold, such as
    // focus or typed text, can outlast a move.
    EXPECT_EQ(reconciler_.widget_by_id("body-a"), body_a);
    EXPECT_EQ(reconciler_.widget_by_id("body-b"), body_b);
    EXPECT_GT(body_a->mapTo(&host_, QPoint(0, 0)).x(), 200);
    EXPECT_LT(body_b->mapTo(&host_, QPoint(0, 0)).x(), 200);
}

// Panes moving between grids of different windows. Each window holds one grid of two panes,
// the second pane's body a text input (as a session pane's input line), which takes drops of
// its own.
class PaneTransferTest : public ::testing::Test {
protected:
    // The callback given to the reconciler keeps `this`, so a Window must stay where it was built
    // and is neither copied nor moved.
    struct Window {
        explicit Window(std::string prefix, bool transferable)
            : state(Configuration<std::string>::split(
                  SplitAxis::Vertical, 0.5f, Configuration<std::string>::leaf(prefix + "1"),
                  Configuration<std::string>::leaf(prefix + "2"))),
              reconciler(host,
                         [this](AnyMessage m) { sent.push_back(std::any_cast<Message>(m)); }) {
            auto view =
                PaneGrid<Message>(state, [](PaneId, const std::string& name, bool) {
                    Element<Message> body = text("body " + name);
                    if (name.back() == '2') {
                        body = text_input<Message>("", "")
                                   .on_input([](std::string) { return Closed{}; })
                                   .into();
                    }
                    // The id sits on a container around the body, so in_body finds text panes and
                    // input panes alike.
                    return Content<Message>{
                        .body = container<Message>(std::move(body)).id("body-" + name).into(),
                        .title = Element<Message>(text("title " + name)),
                        .key = name};
                }).on_drag([](DragEvent event) { return Dragged{event}; });
            // Only a grid with on_receive takes panes in from elsewhere; without it drops have to
            // be refused.
            if (transferable) view.on_receive([](Received event) { return Got{event}; });
            reconciler.reconcile(view.shared_node());
            // The grid widget exists only once the view has been reconciled, so it cannot be
            // looked up earlier.
            grid = host.findChild<PaneGridWidget*>();
        }
        PaneId pane(const std::string& name) const { return pane_named(state, name); }
        template <typename T> std::vector<T> messages() const { return of_kind<T>(sent); }
        // A point of the pane `name`'s body, in host coordinates.
        QPoint in_body(const std::string& name, QPoint offset = {20, 20}) {
            QWidget* body = reconciler.widget_by_id("body-" + name);
            return body->mapTo(&host, offset);
        }

        State<std::string> state;
        QWidget host;
        reconcile::Reconciler reconciler;
        std::vector<Message> sent;
        PaneGridWidget* grid = nullptr;
    };

    PaneTransferTest() {
        // Side by side on the screen, as two windows.
        a_.host.setGeometry(0, 0, 404, 300);
        b_.host.setGeometry(500, 0, 404, 300);
        for (Window* window : {&a_, &b_}) {
            window->host.show();
        }
        settle();
    }
    static void settle() {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // What a drag of `data` over `at` (host coordinates) and a drop there does in `window`:
    // whether the drop was taken.
    static bool drop_on(Window& window, const QMimeData& data, QPoint at) {
        QWidget* target = window.host.childAt(at);
        if (!target) target = &window.host;
        const QPointF local = target->mapFrom(&window.host, QPointF(at));
        // The order matters: Qt passes moves and the drop on to the widget that accepted the enter
        // event, which may be a parent of `target`.
        QDragEnterEvent enter(local.toPoint(), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(local.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(local, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // A new drop event starts out ignored, so a drop that nobody handles reads as not taken.
        // It must also be accepted as a move, not as a copy.
        return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
    }

    Window a_{"a", true};
    Window b_{"b", true};
};

TEST_F(PaneTransferTest, APaneOfAnotherGridIsReportedWhereItWasLetGo) {
    const auto data = pane_mime_data({a_.grid->handle(), a_.pane("a1")});
    // Over the text input of b2, which would take a text drop itself.
    const auto* input = b_.reconciler.widget_by_id("body-b2")->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    const QPoint at = input->mapTo(&b_.host, input->rect().center());
    // Makes sure that the line edit itself lies under the point, or the test would not show that
    // the grid comes before it.
    ASSERT_EQ(b_.host.childAt(at), input);
    EXPECT_TRUE(drop_on(b_, *data, at));
    const auto got = b_.messages<Got>();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event.source_grid, a_.grid->handle());
    EXPECT_EQ(got[0].event.pane, a_.pane("a1"));
    // The position reported is in the grid's coordinates, so the host point has to be mapped
    // before comparing.
    const QPoint in_grid = b_.grid->mapFrom(&b_.host, at);
    EXPECT_EQ(got[0].event.position,
              (element::Point{static_cast<float>(in_grid.x()), static_cast<float>(in_grid.y())}));
    // A pane from elsewhere arrives as Got only, and the grid it came from hears nothing through
    // its messages.
    EXPECT_TRUE(b_.messages<Dragged>().empty());
    EXPECT_TRUE(a_.sent.empty());
}

TEST_F(PaneTransferTest, ItsOwnPaneIsMovedWithinTheGrid) {
    const auto data = pane_mime_data({a_.grid->handle(), a_.pane("a1")});
    // 170 into the 200 wide pane a2 lies in its right region. The drag events are sent directly,
    // with no press before them, so a single Dropped is expected and no Picked.
    EXPECT_TRUE(drop_on(a_, *data, a_.in_body("a2", {170, 150})));
    const auto dragged = a_.messages<Dragged>();
    ASSERT_EQ(dragged.size(), 1u);
    const auto dropped = std::get<Dropped>(dragged[0].event);
    EXPECT_EQ(dropped.pane, a_.pane("a1"));
    EXPECT_EQ(dropped.target, Target(PaneTarget{a_.pane("a2"), Region::Right}));
    // On itself it is no drop.
    a_.sent.clear();
    EXPECT_FALSE(drop_on(a_, *data, a_.in_body("a1", {100, 150})));
    EXPECT_TRUE(a_.sent.empty());
}

TEST_F(PaneTransferTest, GridsThatDoNotTakePanesAndForeignDataAreLeftAlone) {
    Window closed("c", false);
    closed.host.setGeometry(0, 400, 404, 300);
    closed.host.show();
    // The window must be laid out before in_body can map a point in it.
    settle();
    const auto from_a = pane_mime_data({a_.grid->handle(), a_.pane("a1")});
    EXPECT_FALSE(drop_on(closed, *from_a, closed.in_body("c1")));
    EXPECT_TRUE(closed.sent.empty());

    // The type is the right one but the bytes are not a pane, so the grid has to look at the
    // content as well.
    QMimeData forged;
    forged.setData(QString::fromLatin1(kPaneMimeType), QByteArray("not a pane"));
    EXPECT_FALSE(drop_on(b_, forged, b_.in_body("b1")));
    EXPECT_TRUE(b_.sent.empty());
}

TEST_F(PaneTransferTest, APickedPaneGoesToTheSystemsDragAndAnUntakenDragIsCanceledAtTheCursor) {
    // The offscreen platform's drag ends at once with nothing taking it; elsewhere the drag
    // loop would wait for a real pointer.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP();
    // Unlike the fixture's helper this has no fallback to the host, so the points used must lie
    // over a child widget.
    const auto pointer = [&](QEvent::Type type, QPoint at) {
        QWidget* target = a_.host.childAt(at);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, target->mapFrom(&a_.host, QPointF(at)),
                          a_.host.mapToGlobal(QPointF(at)), button, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Lies in the free strip between the windows. Synthetic events do not move the cursor, so a
    // cancel at (460, 250) shows that the position came from the cursor and not from the last move
    // at (60, 60).
    QCursor::setPos(QPoint(460, 250));
    pointer(QEvent::MouseButtonPress, {60, 12});
    pointer(QEvent::MouseMove, {60, 60});
    // Lets whatever the move has queued run before the messages are read.
    settle();
    const auto dragged = a_.messages<Dragged>();
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(std::get<Picked>(dragged[0].event).pane, a_.pane("a1"));
    const auto canceled = std::get<Canceled>(dragged[1].event);
    EXPECT_EQ(canceled.pane, a_.pane("a1"));
    EXPECT_EQ(canceled.screen_position, (element::Point{460, 250}));

    // The gesture is over: a later release or move starts nothing.
    a_.sent.clear();
    // The button is still reported as held, so only the grid's own memory of the gesture can keep
    // this move from starting a new drag.
    pointer(QEvent::MouseMove, {60, 90});
    pointer(QEvent::MouseButtonRelease, {60, 90});
    EXPECT_TRUE(a_.sent.empty());
}

} // namespace
} // namespace tarvex_toolkit::pane_grid
