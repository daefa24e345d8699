// A script's MapView shown on a real canvas: it follows the player's room with the animated
// camera, which runs on the canvas's frame ticks only while it moves, and its input goes the
// widget message road back to the view's state.
#include "canvas/canvas_widget.hpp"
#include "extension/widget_harness.hpp"
#include "map_element/map_view_surface.hpp"
#include "mapper/mapper_harness.hpp"
#include "render/render_context.hpp"
#include "support/reconciled_host.hpp"

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace tarvex_widgets::testing_support {
namespace {

namespace cmap = tarvex_cloud::map;
namespace view = tarvex_mapview::view;
using extension::WidgetMessage;
using tarvex_maps::mapper::testing::area_id;
using tarvex_maps::mapper::testing::area_of;
using tarvex_toolkit::canvas::CanvasWidget;

cmap::RoomWithDetails room_at(std::int32_t number, float x, float y) {
    cmap::RoomWithDetails room = tarvex_maps::mapper::testing::room(number);
    room.x = x;
    room.y = y;
    return room;
}

bool process_until(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class MapViewTest : public WidgetHarness {
protected:
    MapViewTest() {
        tarvex_widgets::map_element::install_plain_map_view_surface();
        maps_.put(area_of(area_id(1), {room_at(1, 3, -2), room_at(2, 5, -1), room_at(3, 90, 0)}));
        extension_factory_ = extension::widgets_extension_factory(root_, maps_.shared());
    }

    /// Renders the widget `name` as the session's layer would and shows it on the host.
    void show(const char* name) {
        const render::RenderContextScope scope(registries_);
        host_.show(el::Element<WidgetMessage>(render(name)));
    }
    CanvasWidget* canvas() { return canvases().front(); }
    /// The canvases shown; the class has no meta-object, so Qt's own lookup cannot tell them.
    std::vector<CanvasWidget*> canvases() {
        std::vector<CanvasWidget*> found;
        for (QWidget* child : host_.host().findChildren<QWidget*>()) {
            auto* canvas = dynamic_cast<CanvasWidget*>(child);
            if (canvas != nullptr && canvas->isVisible()) found.push_back(canvas);
        }
        return found;
    }
    view::PlainMapViewState& state_of(std::uint64_t view_id) {
        return *static_cast<tarvex_widgets::map_element::PlainMapViewHolder&>(
                    *registries_.map_views->at(view_id))
                    .view();
    }
    /// Runs the canvas until its animation stops asking for frames.
    bool settled(view::PlainMapViewState& state) {
        return process_until(
            [&] { return !view::plain_view_animating(state) && !canvas()->frame_requested(); });
    }

    tarvex_maps::mapper::testing::MapperHarness maps_;
    render::WidgetRegistries registries_;
    tarvex_toolkit::testing::ReconciledHost<WidgetMessage> host_{QSize(400, 300)};
};

TEST_F(MapViewTest, FollowsThePlayerWithTheCameraOnFrameTicksOnlyWhileItMoves) {
    TestIsolate& main = widget_isolate();
    run(main, "w.createWidget('map', w.MapView())");
    show("map");
    ASSERT_EQ(canvases().size(), 1U);
    ASSERT_EQ(registries_.map_views->size(), 1U);
    const std::uint64_t id = registries_.map_views->begin()->first;
    view::PlainMapViewState& state = state_of(id);
    EXPECT_FALSE(canvas()->frame_requested()) << "an idle view asks for no frames";

    // The first room fades the area in with the camera on the room.
    render::map_views_player_moved(registries_, area_id(1), 1);
    show("map");
    EXPECT_TRUE(canvas()->frame_requested());
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.area, area_id(1));
    EXPECT_EQ(state.translation.value(), (el::Vector{-3, 2}));
    EXPECT_FLOAT_EQ(view::plain_view_opacity(state), 1);
    ASSERT_EQ(state.last_bounds_size, (el::Size{400, 300}));

    // A room in sight: the camera glides there over several frames, then the ticks stop.
    render::map_views_player_moved(registries_, area_id(1), 2);
    show("map");
    EXPECT_TRUE(canvas()->frame_requested());
    ASSERT_TRUE(process_until([&] { return state.translation.value() != el::Vector{-3, 2}; }));
    const el::Vector midway = state.translation.value();
    EXPECT_LT(midway.x, -3);
    EXPECT_GT(midway.x, -5);
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.translation.value(), (el::Vector{-5, 1}));

    // The player's room is drawn at the canvas centre, where the rest is background.
    const QImage shown = canvas()->grab().toImage();
    EXPECT_NE(shown.pixelColor(200, 150), shown.pixelColor(5, 5));

    // A room out of sight: the camera is there at once, with no frame wanted.
    render::map_views_player_moved(registries_, area_id(1), 3);
    show("map");
    EXPECT_EQ(state.translation.value(), (el::Vector{-90, 0}));
    EXPECT_FALSE(canvas()->frame_requested());

    // A view mounted now starts on the player's room, without waiting for the next move.
    run(main, "w.createWidget('map', w.MapView())");
    show("map");
    const std::uint64_t second = id + 1;
    ASSERT_TRUE(registries_.map_views->contains(second));
    view::PlainMapViewState& later = state_of(second);
    ASSERT_TRUE(settled(later));
    EXPECT_EQ(later.area, area_id(1));
    EXPECT_EQ(later.player_position, (view::RoomKey{area_id(1), 3}));
    EXPECT_EQ(later.translation.value(), (el::Vector{-90, 0}));
}

TEST_F(MapViewTest, WheelAndPointerInputReachTheViewThroughItsWidgetMessages) {
    TestIsolate& main = widget_isolate();
    run(main, "w.createWidget('map', w.MapView())");
    show("map");
    render::map_views_player_moved(registries_, area_id(1), 1);
    show("map");
    const std::uint64_t id = registries_.map_views->begin()->first;
    view::PlainMapViewState& state = state_of(id);
    ASSERT_TRUE(settled(state));
    (void)host_.take();

    // One wheel line forward at the centre zooms by a tenth, keeping the centre.
    QWheelEvent wheel(QPointF(200, 150), canvas()->mapToGlobal(QPointF(200, 150)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &wheel);
    std::vector<WidgetMessage> sent = host_.take();
    ASSERT_EQ(sent.size(), 1U);
    auto* message = std::get_if<WidgetMessage::MapViewMessage>(&sent[0].value);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->view_id, id);
    render::apply_map_view_message(*registries_.map_views, message->view_id, message->message);
    EXPECT_FLOAT_EQ(state.zoom, 44);
    EXPECT_EQ(state.translation.value(), (el::Vector{-3, 2}));

    // The pointer over the player's room hovers it.
    host_.pointer(QEvent::MouseMove, host_.centre_of(*canvas()), Qt::NoButton);
    sent = host_.take();
    ASSERT_EQ(sent.size(), 1U);
    message = std::get_if<WidgetMessage::MapViewMessage>(&sent[0].value);
    ASSERT_NE(message, nullptr);
    render::apply_map_view_message(*registries_.map_views, message->view_id, message->message);
    EXPECT_EQ(state.hovered_room, (view::RoomKey{area_id(1), 1}));
    // An id no view has is ignored.
    render::apply_map_view_message(*registries_.map_views, id + 100, message->message);
}

TEST_F(MapViewTest, ShowsWhyWhenItCannotDrawAndSharesOneStateAcrossPanes) {
    TestIsolate& main = widget_isolate();
    run(main, "const v = w.MapView(); w.createWidget('two', w.Row({}, [v, v]))");
    EXPECT_EQ(first_text(*render("two")), "map unavailable");
    show("two");
    EXPECT_EQ(registries_.map_views->size(), 1U) << "one element, one camera";
    EXPECT_EQ(canvases().size(), 2U);

    extension_factory_ = extension::widgets_extension_factory(root_, nullptr);
    TestIsolate& unmapped = widget_isolate();
    run(unmapped, "w.createWidget('none', w.MapView())");
    const render::RenderContextScope scope(registries_);
    EXPECT_EQ(first_text(*render("none")), "map unavailable (no mapper)");
}

} // namespace
} // namespace tarvex_widgets::testing_support
