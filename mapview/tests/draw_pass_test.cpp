#include "draw/draw_pass.hpp"

#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"
#include "draw/map_programs.hpp"
#include "map_fixture.hpp"
#include "paint/painters.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace tarvex_mapview::draw {
namespace {

using namespace tarvex_mapview::testing;
using canvas::RecordingFrame;

constexpr float kHalfPixel = 0.5F / 40;
const element::Color kAccent = element::Color::rgb(1, 0, 1);

/// Two rooms a two-way East-West exit joins, a room on level 1 and a secret room.
map::AreaWithDetails fixture_area() {
    map::Exit east = exit_to(1, map::Direction::East, area_id(1), 2);
    east.to_direction = map::Direction::West;
    map::Exit west = exit_to(2, map::Direction::West, area_id(1), 1);
    west.to_direction = map::Direction::East;
    map::AreaWithDetails area =
        area_of(area_id(1), {room_at(1, 0, 0, 0, {east}), room_at(2, 2, 0, 0, {west}),
                             room_at(3, 1, 2, 1), room_at(4, 0, 2)});
    area.rooms[0].color = "#ff0000";
    area.rooms[1].color = "#00ff00";
    area.rooms[3].is_secret = true;
    return area;
}

QImage render(const std::shared_ptr<const canvas::detail::ErasedProgram>& program) {
    canvas::CanvasWidget widget;
    widget.resize(320, 240);
    widget.set_program(program);
    return widget.grab().toImage();
}

::testing::AssertionResult near(QColor found, QColor expected) {
    const int d = std::max({std::abs(found.red() - expected.red()),
                            std::abs(found.green() - expected.green()),
                            std::abs(found.blue() - expected.blue())});
    if (d <= 3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << found.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

class DrawPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        maps.put(fixture_area());
        ::unsetenv("TARVEX_MAP_DEBUG");
    }
    void TearDown() override { ::unsetenv("TARVEX_MAP_DEBUG"); }

    std::shared_ptr<view::PlainMapViewState> plain_view() {
        auto state = std::make_shared<view::PlainMapViewState>();
        state->mapper = maps.shared();
        state->area = area_id(1);
        // Map (1, 0) at the canvas centre, the rooms' row half a pixel low so the 1-pixel
        // exit line covers one pixel row whole.
        state->translation.settle_at({-1, kHalfPixel});
        return state;
    }

    MapperHarness maps;
};

TEST_F(DrawPassTest, PlainViewRendersRoomsExitsAndThePlayer) {
    auto state = plain_view();
    state->player_position = map::RoomKey{area_id(1), 2};
    const QImage image = render(canvas::erase(plain_map_view_program(state)));
    EXPECT_TRUE(near(image.pixelColor(120, 120), QColor(255, 0, 0))) << "room 1's fill";
    EXPECT_TRUE(near(image.pixelColor(207, 120), QColor(0, 255, 0))) << "room 2's fill";
    EXPECT_TRUE(near(image.pixelColor(200, 120), QColor(0, 0, 255))) << "the player marker";
    EXPECT_TRUE(near(image.pixelColor(160, 120), QColor(164, 164, 164))) << "the exit line";
    EXPECT_FALSE(near(image.pixelColor(160, 118), QColor(164, 164, 164))) << "a 1-pixel line";
    // The secret room (0, 2) is drawn like any room, without the editor's diamond.
    EXPECT_FALSE(near(image.pixelColor(106, 187), QColor(201, 164, 92)));
    EXPECT_EQ(state->last_bounds_size, (element::Size{320, 240}));
}

TEST_F(DrawPassTest, EditorMarksSecretsAndFramesTheSelection) {
    auto state = std::make_shared<view::MapEditorViewState>();
    state->snapshot = maps.snapshot();
    view::map_view_set_area(*state, area_id(1));
    state->translation = {-1, kHalfPixel};
    state->selection.insert(view::MapItem::room(1));
    const QImage image = render(canvas::erase(map_editor_program(state, kAccent)));
    EXPECT_TRUE(near(image.pixelColor(120, 120), QColor(255, 0, 0)));
    // The frame's left side runs at x = 120 - 0.31 * 40 = 107.6, 2 pixels wide.
    EXPECT_TRUE(near(image.pixelColor(107, 120), QColor(255, 0, 255))) << "selection frame";
    EXPECT_FALSE(near(image.pixelColor(187, 120), QColor(255, 0, 255)));
    // The diamond of secret room 4 at (0, 2) sits at (-0.34, 1.66): pixel (106, 187).
    EXPECT_TRUE(near(image.pixelColor(106, 187), QColor(201, 164, 92))) << "secret diamond";
}

TEST_F(DrawPassTest, StatisticsLineAndTheRegionFollowTheCamera) {
    auto state = plain_view();
    state->translation.settle_at({-10, -5});
    ::setenv("TARVEX_MAP_DEBUG", "1", 1);
    ShapeFrame frame({320, 240});
    ::testing::internal::CaptureStderr();
    map_view_draw(*state, frame, {0, 0, 320, 240});
    std::string line = ::testing::internal::GetCapturedStderr();
    const std::string head =
        "map draw: bounds=Rectangle { x: 0.0, y: 0.0, width: 320.0, height: 240.0 } scaling=40 "
        "translation=Vector { x: -10.0, y: -5.0 } opacity=1 level=0 region=(6.0,2.0 8.0x6.0) "
        "rooms=0 connections=0 draw_us=";
    EXPECT_EQ(line.substr(0, head.size()), head);
    const std::string micros = line.substr(head.size());
    ASSERT_GE(micros.size(), 2U);
    EXPECT_EQ(micros.back(), '\n');
    EXPECT_TRUE(std::all_of(micros.begin(), micros.end() - 1, [](unsigned char c) {
        return std::isdigit(c) != 0;
    })) << line;

    // The enlarged region's left edge reaches room 2 at (2, 0) when the camera moves one unit
    // west; the region's left moves by exactly 1.
    for (const auto& [x, expected] : {std::pair{-8.0F, "region=(4.0,1.0 8.0x6.0) rooms=0"},
                                      std::pair{-7.0F, "region=(3.0,1.0 8.0x6.0) rooms=1"}}) {
        state->translation.settle_at({x, -4});
        ::testing::internal::CaptureStderr();
        map_view_draw(*state, frame, {0, 0, 320, 240});
        line = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
}

TEST_F(DrawPassTest, NothingIsDrawnWithoutAnAreaOrACanvas) {
    ::setenv("TARVEX_MAP_DEBUG", "1", 1);
    auto state = plain_view();
    ShapeFrame frame({320, 1});
    map_view_draw(*state, frame, {0, 0, 320, 0.5F});
    EXPECT_FALSE(state->last_bounds_size) << "too small to store";

    state->area = area_id(9);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(map_view_draw(*state, frame, {0, 0, 320, 240}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no statistics when not loaded";
    EXPECT_TRUE(frame.commands().empty());
    EXPECT_EQ(state->last_bounds_size, (element::Size{320, 240}));

    view::MapEditorViewState editor;
    editor.snapshot = maps.snapshot();
    draw_map_geometry(editor, frame, {0, 0, 100, 50}, kAccent);
    EXPECT_EQ(editor.last_bounds_size, (element::Size{100, 50}));
    EXPECT_TRUE(frame.commands().empty());
}

TEST_F(DrawPassTest, RepeatedDrawsMatchAndAnEditShowsAtTheNextDraw) {
    auto state = plain_view();
    ShapeFrame first({320, 240}), second({320, 240}), third({320, 240});
    const DrawCounts a = *map_view_draw(*state, first, {0, 0, 320, 240});
    map_view_draw(*state, second, {0, 0, 320, 240});
    EXPECT_EQ(first.commands().size(), second.commands().size());
    map::AreaWithDetails edited = fixture_area();
    edited.rooms.push_back(room_at(5, 1, 1));
    maps.put(std::move(edited));
    const DrawCounts b = *map_view_draw(*state, third, {0, 0, 320, 240});
    EXPECT_EQ(b.rooms, a.rooms + 1);
    EXPECT_EQ(a.connections, 1U) << "a two-way pair is one line";
}

// The editor's canvas shows the maps its window holds: a write the window has not heard of yet
// stays off it until the window hands the canvas the newer snapshot.
TEST_F(DrawPassTest, TheEditorDrawsTheSnapshotItHoldsNotTheMappersNewerOne) {
    view::MapEditorViewState editor;
    editor.snapshot = maps.snapshot();
    view::map_view_set_area(editor, area_id(1));
    const auto commands_drawn = [&editor] {
        ShapeFrame frame({320, 240});
        draw_map_geometry(editor, frame, {0, 0, 320, 240}, kAccent);
        return frame.commands().size();
    };
    const std::size_t held = commands_drawn();
    map::AreaWithDetails edited = fixture_area();
    edited.rooms.push_back(room_at(5, 1, 1));
    maps.put(std::move(edited));
    EXPECT_EQ(commands_drawn(), held) << "the mapper's newer snapshot is not the canvas's";
    editor.snapshot = maps.snapshot();
    EXPECT_GT(commands_drawn(), held) << "the room shows once the canvas is given it";
}

TEST_F(DrawPassTest, ItemsOutOfViewAreSkippedButTextRunningIntoViewIsNot) {
    // The view spans map x -3 to 5: a label boxed left of it whose text runs into it, and a
    // label and a shape far to the right.
    map::AreaWithDetails area = fixture_area();
    map::Label overflowing = label_at(1, -6, 0, 0.5F, 0.5F);
    overflowing.text = "a label whose text runs far past its box";
    map::Label far = label_at(2, 60, 0, 2, 1);
    far.text = "far";
    for (map::Label* label : {&overflowing, &far})
        label->font_size = 16;
    map::Shape far_shape = shape_at(1, 60, 0, 1, 1);
    map::Shape near_shape = shape_at(2, 0, 1, 1, 1);
    for (map::Shape* shape : {&far_shape, &near_shape})
        shape->background_color = "#123456";
    area.labels = {overflowing, far};
    area.shapes = {far_shape, near_shape};
    maps.put(std::move(area));
    ShapeFrame frame({320, 240});
    map_view_draw(*plain_view(), frame, {0, 0, 320, 240});
    std::vector<std::string> texts;
    int shape_fills = 0;
    for (const auto& command : frame.commands()) {
        if (const auto* text = std::get_if<RecordingFrame::TextCall>(&command)) {
            texts.push_back(text->text.content);
        } else if (const auto* fill = std::get_if<RecordingFrame::Fill>(&command)) {
            const auto* color = std::get_if<element::Color>(&fill->paint);
            if (color != nullptr && std::abs(color->g - 0x34 / 255.0F) < 1e-3F) ++shape_fills;
        }
    }
    EXPECT_EQ(texts, std::vector<std::string>{overflowing.text});
    EXPECT_EQ(shape_fills, 1);
}

/// Where the plain view's line between rooms 1 and 2 begins and ends across.
std::pair<float, float> link_ends(view::PlainMapViewState& state) {
    ShapeFrame frame({320, 240});
    map_view_draw(state, frame, {0, 0, 320, 240});
    for (const auto& command : frame.commands()) {
        const auto* stroke = std::get_if<RecordingFrame::StrokeCall>(&command);
        if (stroke == nullptr || stroke->path.segments().size() != 2) continue;
        const auto& from = std::get<canvas::Path::MoveTo>(stroke->path.segments()[0]).to;
        const auto& to = std::get<canvas::Path::LineTo>(stroke->path.segments()[1]).to;
        return {from.x, to.x};
    }
    return {NAN, NAN};
}

// A link between two opaque rooms leaves out its ends under them, which they paint over, so
// the pixels are those of the whole link, painted straight onto an image or by the painter.
// A translucent room or a fading view shows what is under it: the link is drawn whole.
TEST_F(DrawPassTest, LinksLeaveOutOnlyWhatOpaqueRoomsCover) {
    const tarvex_maps::model::SharedSnapshot snapshot = maps.snapshot();
    const tarvex_maps::model::AreaIndex& area = *view::loaded_area(snapshot, area_id(1));
    paint::RegionItems items;
    items.gather(area, {{-10, -10}, {10, 10}}, 0, 0);
    const auto draw = [&](float zoom, float shift, float hidden, bool straight) {
        struct None {};
        canvas::Program<None, None> program;
        program.draw = [&, zoom, shift, hidden](const None&, canvas::Frame& frame,
                                                element::Rectangle, std::optional<element::Point>) {
            frame.translate({20 + shift, 120 + shift});
            frame.scale(zoom);
            paint::draw_exits(frame, snapshot->areas, items.exits_of(0), 1, false, false, hidden);
            paint::draw_rooms(frame, items.rooms_of(0), 1, false);
        };
        canvas::CanvasWidget widget;
        widget.resize(320, 240);
        widget.set_program(canvas::erase(std::move(program)));
        if (!straight) return widget.grab().toImage();
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (const float zoom : {24.0F, 40.0F, 97.0F}) {
        const float hidden = paint::line_hidden_in_rooms(items.rooms_of(0), 1, zoom);
        EXPECT_GT(hidden, 0.1F) << zoom;
        for (const float shift : {0.0F, 0.3F, 0.55F, 0.8F}) {
            for (const bool straight : {true, false}) {
                EXPECT_TRUE(draw(zoom, shift, hidden, straight) == draw(zoom, shift, 0, straight))
                    << "zoom " << zoom << " shift " << shift << " straight " << straight;
            }
        }
    }

    auto state = plain_view();
    const float hidden = paint::line_hidden_in_rooms(items.rooms_of(0), 1, 40);
    EXPECT_EQ(link_ends(*state), std::pair(hidden, 2 - hidden));
    state->opacity = tarvex_toolkit::animation::Transition(0.5);
    EXPECT_EQ(link_ends(*state), std::pair(0.0F, 2.0F)) << "fading";
    state->opacity = tarvex_toolkit::animation::Transition(1);
    map::AreaWithDetails edited = fixture_area();
    edited.rooms[1].color = "#00ff0080";
    maps.put(std::move(edited));
    EXPECT_EQ(link_ends(*state), std::pair(0.0F, 2.0F)) << "a room recoloured translucent";
}

TEST_F(DrawPassTest, RoomsAtTheExtremeLevelsDrawWithoutGhostLevelsPastThem) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
    maps.put(area_of(area_id(1), {room_at(1, 0, 0, kTop), room_at(2, 1, 0, kTop - 1),
                                  room_at(3, 0, 1, kBottom), room_at(4, 1, 1, kBottom + 2)}));
    auto state = plain_view();
    for (const auto& [level, name] : {std::pair{kTop, "top"}, std::pair{kBottom, "bottom"}}) {
        state->level = level;
        ShapeFrame frame({320, 240});
        const std::optional<DrawCounts> counts = map_view_draw(*state, frame, {0, 0, 320, 240});
        ASSERT_TRUE(counts) << name;
        EXPECT_EQ(counts->rooms, 1U) << name << ": the level's own room";

        view::MapEditorViewState editor;
        editor.snapshot = maps.snapshot();
        view::map_view_set_area(editor, area_id(1));
        editor.level = level;
        ShapeFrame editor_frame({320, 240});
        draw_map_geometry(editor, editor_frame, {0, 0, 320, 240}, kAccent);
        EXPECT_FALSE(editor_frame.commands().empty()) << name;
    }
}

} // namespace
} // namespace tarvex_mapview::draw
