#include "map_fixture.hpp"
#include "view/plain_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarvex_mapview::view {
namespace {

using namespace tarvex_mapview::testing;
using namespace std::chrono_literals;
namespace msg = plain_message;

/// A frame clock the test advances by hand.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        maps.put(area_of(area_id(1), {room_at(1, 0, 0), room_at(2, 4, 3, 2), room_at(3, 100, 0),
                                      room_at(4, 1000, 0)}));
        maps.put(area_of(area_id(2), {room_at(7, 50, 60, 3)}));
        state.mapper = maps.shared();
        state.clock = [this] { return now; };
        ::unsetenv("TARVEX_MAP_DEBUG");
    }
    void TearDown() override { ::unsetenv("TARVEX_MAP_DEBUG"); }

    /// Hands both drivers one frame, `step` after the last.
    void frame(Clock::duration step = 16ms) {
        now += step;
        map_view_animate(state, msg::TranslationAnimation{{now}});
        map_view_animate(state, msg::OpacityAnimation{{now}});
    }
    /// Shows area 1 at room 1 with a known canvas.
    void show_area_one() {
        state.area = area_id(1);
        state.last_bounds_size = element::Size{400, 300};
        map_view_animate(state, msg::PlayerMoved{area_id(1), 1});
    }

    MapperHarness maps;
    PlainMapViewState state;
    Clock::time_point now{};
};

TEST_F(CameraTest, GlidesToAVisibleRoomAndJumpsToAnHiddenOne) {
    show_area_one();
    EXPECT_EQ(state.translation.value(), (element::Vector{0, 0}));
    ::setenv("TARVEX_MAP_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    // Room 2 at (4, 3) is inside the 10 x 7.5 visible rectangle around (0, 0).
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "map update: player -> room 2 target=Vector { x: -4.0, y: -3.0 } visible=true "
              "(animate=true)\n");
    EXPECT_EQ(state.level, 2);
    EXPECT_EQ(state.player_position, (RoomKey{area_id(1), 2}));
    EXPECT_EQ(state.translation.value(), (element::Vector{0, 0})) << "it glides, not jumps";
    frame();
    const element::Vector first = state.translation.value();
    EXPECT_LT(first.x, 0);
    EXPECT_GT(first.x, -4);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(state.translation.value(), (element::Vector{-4, -3}));

    // Room 3 at (100, 0) is far outside: the camera is there at once.
    ::testing::internal::CaptureStderr();
    map_view_animate(state, msg::PlayerMoved{area_id(1), 3});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "map update: player -> room 3 target=Vector { x: -100.0, y: -0.0 } visible=false "
              "(animate=false)\n");
    EXPECT_EQ(state.translation.value(), (element::Vector{-100, 0}));
    EXPECT_EQ(state.level, 0);
}

TEST_F(CameraTest, ARoomOnTheVisibleEdgeCountsAsVisible) {
    show_area_one();
    state.translation.settle_at({1, 0}); // the view spans x -6..4, so room 2 is on its edge
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    EXPECT_EQ(state.translation.value(), (element::Vector{1, 0}));
    EXPECT_EQ(state.translation.target(), (element::Vector{-4, -3}));
}

TEST_F(CameraTest, WithoutACanvasSizeEveryMoveJumps) {
    state.area = area_id(1);
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    EXPECT_EQ(state.translation.value(), (element::Vector{-4, -3}));
}

TEST_F(CameraTest, NoRoomOrAnUnknownRoomShowsLevelZero) {
    show_area_one();
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    map_view_animate(state, msg::PlayerMoved{area_id(1), 99});
    EXPECT_EQ(state.player_position, (RoomKey{area_id(1), 2})) << "the marker stays";
    EXPECT_EQ(state.level, 0);
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    map_view_animate(state, msg::PlayerMoved{area_id(1), std::nullopt});
    EXPECT_FALSE(state.player_position);
    EXPECT_EQ(state.level, 0);
}

TEST_F(CameraTest, AnotherAreaSwitchesBehindTheFade) {
    show_area_one();
    map_view_animate(state, msg::PlayerMoved{area_id(2), 99});
    map_view_animate(state, msg::PlayerMoved{area_id(2), 7}); // replaces the first switch
    EXPECT_EQ(state.fade_phase, FadePhase::FadingOut);
    EXPECT_EQ(state.opacity.target(), 0);
    frame(50ms);
    EXPECT_EQ(state.area, area_id(1)) << "still fading out";
    EXPECT_GT(plain_view_opacity(state), 0.02F);
    frame(60ms);
    EXPECT_EQ(state.area, area_id(2));
    EXPECT_EQ(state.level, 3);
    EXPECT_EQ(state.player_position, (RoomKey{area_id(2), 7}));
    EXPECT_EQ(state.translation.value(), (element::Vector{-50, -60}));
    EXPECT_EQ(state.fade_phase, FadePhase::FadingIn);
    EXPECT_EQ(state.opacity.target(), 1);
    frame(120ms);
    EXPECT_EQ(state.fade_phase, FadePhase::Idle);
    EXPECT_EQ(plain_view_opacity(state), 1);
}

TEST_F(CameraTest, ASwitchToAnUnknownRoomKeepsTheCamera) {
    show_area_one();
    state.translation.settle_at({5, 5});
    map_view_animate(state, msg::PlayerMoved{area_id(2), 99});
    frame(120ms);
    EXPECT_EQ(state.area, area_id(2));
    EXPECT_FALSE(state.player_position);
    EXPECT_EQ(state.level, 0);
    EXPECT_EQ(state.translation.value(), (element::Vector{5, 5}));
}

TEST_F(CameraTest, VelocityGuardSettlesStepsBeyondTenDiagonals) {
    // A canvas of 400 x 300 at zoom 40 has a 12.5-unit diagonal: a 125-unit step passes.
    struct Case {
        RoomNumber room;
        bool trips;
    };
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        state = PlainMapViewState{.mapper = maps.shared()};
        state.clock = [this] { return now; };
        state.area = area_id(1);
        // Glide from a huge canvas, on which the room is visible, then shrink it.
        state.last_bounds_size = element::Size{1e6F, 1e6F};
        map_view_animate(state, msg::PlayerMoved{area_id(1), c.room});
        state.last_bounds_size = element::Size{400, 300};
        ::setenv("TARVEX_MAP_DEBUG", "1", 1);
        ::testing::internal::CaptureStderr();
        frame(100ms);
        const std::string lines = ::testing::internal::GetCapturedStderr();
        ::unsetenv("TARVEX_MAP_DEBUG");
        if (c.trips) {
            EXPECT_EQ(lines, "map update: velocity guard tripped, settling at Vector { x: "
                             "-1000.0, y: -0.0 } (was Vector { x: 0.0, y: 0.0 })\n");
            EXPECT_EQ(state.translation.value(), (element::Vector{-1000, 0}));
            EXPECT_FALSE(state.translation.is_moving());
        } else {
            EXPECT_EQ(lines, "");
            EXPECT_GT(state.translation.value().x, -100);
            EXPECT_TRUE(state.translation.is_moving());
        }
    }
}

TEST_F(CameraTest, ANonFiniteStepAlwaysSettles) {
    state.area = area_id(1);
    state.translation.settle_at({0, 0});
    state.translation.set_target({std::numeric_limits<float>::infinity(), 0}, now);
    frame();
    EXPECT_FALSE(state.translation.is_moving());
    EXPECT_TRUE(std::isinf(state.translation.value().x));
}

TEST_F(CameraTest, PanZoomAndHoverMoveNothingElse) {
    show_area_one();
    map_view_animate(state, msg::PlayerMoved{area_id(1), 2});
    map_view_animate(state, msg::Pan{{7, 8}});
    EXPECT_EQ(state.translation.value(), (element::Vector{7, 8}));
    EXPECT_FALSE(state.translation.is_moving());
    map_view_animate(state, msg::Zoom{80, element::Vector{1, 2}});
    EXPECT_EQ(state.zoom, 80);
    EXPECT_EQ(state.translation.value(), (element::Vector{1, 2}));
    EXPECT_EQ(state.level, 2);
    EXPECT_EQ(state.player_position, (RoomKey{area_id(1), 2}));
    const RoomKey hovered{area_id(1), 1};
    EXPECT_EQ(map_view_animate(state, msg::Hover{hovered}), std::optional{std::optional{hovered}});
    EXPECT_EQ(map_view_animate(state, msg::Pan{{0, 0}}), std::nullopt);
}

} // namespace
} // namespace tarvex_mapview::view
