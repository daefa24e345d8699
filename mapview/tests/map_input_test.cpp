/*
 * Feeds canvas events to the input handlers of the editor and of the plain map, and checks the
 * gesture they enter and the message they publish. A press picks a gesture from what lies under
 * the cursor, moves update it, and the release turns it into a message. The handler publishes
 * changes of the map view as messages, so a test that needs one to take effect passes it on
 * through apply. Pixel positions come from pixel(), which is right only at zoom 40 with no
 * translation.
 */
#include "input/map_input.hpp"

#include "map_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvex_mapview::input {
namespace {

using namespace tarvex_mapview::testing;
namespace msg = view::editor_message;
using element::Point;
using view::Direction;

/// An 800 x 800 canvas at zoom 40 centred on the map's origin: pixel = 400 + 40 × map.
constexpr element::Rectangle kBounds{0, 0, 800, 800};
Point pixel(float x, float y) { return {400 + 40 * x, 400 + 40 * y}; }

class EditorInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Rooms 1 and 3 share a place on different levels, and the label lies over a corner of the
        // shape, so hit tests have to choose by level and by stacking.
        map::AreaWithDetails area =
            area_of(area_id(1), {room_at(1, 0, 0), room_at(2, 3, 0), room_at(3, 0, 0, 1)});
        area.labels = {label_at(1, 5, 5, 2, 1)};
        area.shapes = {shape_at(1, 5, 5, 4, 4)};
        maps.put(std::move(area));
        state.snapshot = maps.snapshot();
        view::map_view_set_area(state, area_id(1));
        // Undoes the centring of map_view_set_area, which would give x = -1.5 here, so that
        // pixel() matches the view.
        state.translation = {0, 0};
    }

    EditorAction send(const canvas::Event& event, std::optional<Point> cursor) {
        // The interaction carries the gesture and the held modifiers from one event to the next,
        // so the order of the calls in a test matters.
        return map_editor_canvas_update(interaction, state, event, kBounds, cursor);
    }
    EditorAction press(Point at) { return send(canvas::ButtonPressed{}, at); }
    EditorAction move(Point at) { return send(canvas::CursorMoved{at}, at); }
    EditorAction release(Point at) {
        return send(canvas::ButtonReleased{canvas::MouseButton::Left}, at);
    }
    // The modifiers stay in force for later events until the next call or until the interaction is
    // reset.
    void hold(Modifiers modifiers) { send(canvas::ModifiersChanged{modifiers}, std::nullopt); }
    /// Applies a published message to the state, as the owner's update would.
    void apply(const EditorAction& action) {
        if (action.message) view::map_view_update(state, *action.message);
    }

    MapperHarness maps;
    view::MapEditorViewState state;
    MapInteraction interaction;
};

TEST_F(EditorInputTest, WheelZoomClampsAndKeepsThePointUnderTheCursor) {
    struct Case {
        float zoom;
        float lines;
        std::optional<float> expected;
    };
    // The expected values fit a step of a tenth per line: 40 becomes 44, 190 would become 209 and
    // stops at 200, and -10 or -25 lines end at the lower limit of 2. A zoom already at its limit
    // publishes nothing, though the event is still captured.
    for (const Case& c : {Case{200, 1, std::nullopt}, Case{190, 1, 200.0F}, Case{40, 1, 44.0F},
                          Case{40, -10, 2.0F}, Case{40, -25, 2.0F}, Case{2, -1, std::nullopt}}) {
        state.zoom = c.zoom;
        state.translation = {1, 2};
        // Away from the canvas centre, so that zooming must shift the translation too. From zoom
        // 40 to 44, the map x under the cursor is -100 / 40 - 1 = -3.5; keeping it there takes a
        // translation of -100 / 44 + 3.5, about 1.227.
        const Point cursor{300, 100};
        const Point before = map_point(cursor, kBounds, state.zoom, state.translation);
        const EditorAction action = send(canvas::WheelScrolled{false, 0, c.lines}, cursor);
        EXPECT_TRUE(action.capture);
        EXPECT_FALSE(action.redraw);
        if (!c.expected) {
            EXPECT_FALSE(action.message) << c.zoom;
            continue;
        }
        const auto& zoom = std::get<msg::Zoom>(*action.message);
        EXPECT_FLOAT_EQ(zoom.zoom, *c.expected) << c.zoom << " " << c.lines;
        const Point after = map_point(cursor, kBounds, zoom.zoom, *zoom.translation);
        EXPECT_NEAR(after.x, before.x, 1e-4);
        EXPECT_NEAR(after.y, before.y, 1e-4);
    }
    // Pixels without Ctrl pan; with Ctrl they zoom by up to one notch.
    state.zoom = 40;
    state.translation = {0, 0};
    // The pixels are divided by the zoom: 40 / 40 = 1 and -20 / 40 = -0.5.
    EXPECT_EQ(std::get<msg::Pan>(*send(canvas::WheelScrolled{true, 40, -20}, pixel(0, 0)).message)
                  .translation,
              (element::Vector{1, -0.5F}));
    hold({.control = true});
    EXPECT_FLOAT_EQ(
        std::get<msg::Zoom>(*send(canvas::WheelScrolled{true, 0, 300}, pixel(0, 0)).message).zoom,
        44);
}

TEST_F(EditorInputTest, APressByDistanceFromTheRoomCentre) {
    struct Case {
        float dx;
        const char* expected;
    };
    // The inner part of a room selects it and the outer part starts an exit. At 0.25, the room's
    // edge, the press already counts as empty space and starts a box.
    for (const Case& c : {Case{0.2F, "exit"}, Case{0.1F, "select"}, Case{0.25F, "box"}}) {
        // No release follows the press, so the gesture has to be cleared before the next case.
        interaction = {};
        state.selection.clear();
        const EditorAction action = press(pixel(c.dx, 0));
        std::string found = "other";
        if (std::holds_alternative<gesture::DraggingExit>(interaction.gesture)) found = "exit";
        if (std::holds_alternative<gesture::BoxSelecting>(interaction.gesture)) found = "box";
        if (std::holds_alternative<gesture::PressedOnItem>(interaction.gesture)) {
            found = "select";
            EXPECT_EQ(std::get<msg::SelectItem>(*action.message).item, view::MapItem::room(1));
        }
        EXPECT_EQ(found, c.expected) << c.dx;
        EXPECT_TRUE(action.capture);
    }
}

TEST_F(EditorInputTest, PressingASelectedItemSelectsItOnReleaseAndDragsAfterFourPixels) {
    state.selection = {view::MapItem::room(1), view::MapItem::room(2)};
    // An item that is already selected publishes nothing on the press. Narrowing the selection at
    // this point would lose room 2 before a drag could move both.
    EXPECT_FALSE(press(pixel(0, 0)).message);
    // Exactly 4 pixels is still a click; the 4.5 further down is a drag.
    move({pixel(0, 0).x + 4, pixel(0, 0).y});
    EXPECT_TRUE(std::holds_alternative<gesture::PressedOnItem>(interaction.gesture));
    apply(release(pixel(0, 0)));
    EXPECT_EQ(state.selection, view::Selection{view::MapItem::room(1)});

    hold({.shift = true});
    press(pixel(0, 0));
    apply(release(pixel(0, 0)));
    EXPECT_TRUE(state.selection.empty()) << "Shift takes it out";

    // Shift would otherwise still be held for the drag below.
    hold({});
    state.selection = {view::MapItem::room(1)};
    press(pixel(0, 0));
    move({pixel(0, 0).x + 4.5F, pixel(0, 0).y});
    EXPECT_TRUE(std::holds_alternative<gesture::MovingSelection>(interaction.gesture));
}

TEST_F(EditorInputTest, MovingTheSelectionSnapsItsDelta) {
    struct Case {
        Point by;
        std::optional<element::Vector> expected;
    };
    // Each axis snaps on its own: (0.4, 0.6) becomes (0, 1). With (0.4, 0.3) the delta is zero, so
    // no move is published, but a redraw is still needed to remove the preview. Both drags are
    // well past the threshold, at 16 pixels or more.
    for (const Case& c : {Case{{0.4F, 0.6F}, element::Vector{0, 1}}, Case{{0.4F, 0.3F}, {}}}) {
        state.selection = {view::MapItem::room(1)};
        press(pixel(0, 0));
        move(pixel(c.by.x, c.by.y));
        const EditorAction action = release(pixel(c.by.x, c.by.y));
        if (c.expected) {
            EXPECT_EQ(std::get<msg::MoveSelection>(*action.message).delta, *c.expected);
        } else {
            EXPECT_FALSE(action.message);
            EXPECT_TRUE(action.redraw);
        }
    }
}

TEST_F(EditorInputTest, ExitDirectionsByAngle) {
    struct Case {
        Point end;
        Direction direction;
        Direction reverse;
    };
    // Map y grows downwards, so (0, 1) is South. The reverse is the direction from the far end
    // back.
    for (const Case& c : {Case{{1, 0}, Direction::East, Direction::West},
                          Case{{1, 1}, Direction::Southeast, Direction::Northwest},
                          Case{{0, 1}, Direction::South, Direction::North},
                          Case{{-1, 1}, Direction::Southwest, Direction::Northeast},
                          Case{{-1, 0}, Direction::West, Direction::East},
                          Case{{-1, -1}, Direction::Northwest, Direction::Southeast},
                          Case{{0, -1}, Direction::North, Direction::South},
                          Case{{1, -1}, Direction::Northeast, Direction::Southwest}}) {
        EXPECT_EQ(exit_directions({0, 0}, c.end), std::pair(c.direction, c.reverse))
            << c.end.x << "," << c.end.y;
    }
    // An end without a usable angle still yields a direction.
    EXPECT_EQ(exit_directions({0, 0}, {NAN, 0}).first, Direction::West);
}

TEST_F(EditorInputTest, DraggedExitsEndOnARoomAPointOrNowhere) {
    // To (-1, -1), where no room is: Northwest to a new room there.
    press(pixel(0.2F, 0));
    // The end snaps to (-1, -1). The press at 0.2 lies in the outer part of room 1, which is what
    // starts an exit.
    move(pixel(-1.1F, -0.9F));
    auto action = release(pixel(-1.1F, -0.9F));
    auto exit = std::get<msg::DrawExit>(*action.message);
    EXPECT_EQ(exit.direction, Direction::Northwest);
    EXPECT_EQ(exit.reverse, Direction::Southeast);
    EXPECT_EQ(std::get<Point>(exit.target), (Point{-1, -1}));
    EXPECT_FALSE(exit.one_way);
    // Onto room 2, one-way with Ctrl.
    press(pixel(0.2F, 0));
    // Ctrl goes down after the press, so it must be honoured in the middle of a drag.
    hold({.control = true});
    move(pixel(3.1F, 0));
    exit = std::get<msg::DrawExit>(*release(pixel(3.1F, 0)).message);
    // The point (3.1, 0) lies within 0.25 of room 2's centre, so the target is the room's number
    // and not a point.
    EXPECT_EQ(std::get<view::RoomNumber>(exit.target), 2);
    EXPECT_EQ(exit.direction, Direction::East);
    EXPECT_TRUE(exit.one_way);
    // Back onto its own room: nothing.
    press(pixel(0.2F, 0));
    move(pixel(0.1F, 0));
    action = release(pixel(0.1F, 0));
    EXPECT_FALSE(action.message);
}

TEST_F(EditorInputTest, DrawnBoxesAndResizes) {
    state.tool = view::MapTool::AddLabel;
    // Pressed and released on one spot: (1.2, 1.4) snaps to (1, 1), and the empty box grows to the
    // minimum of half a unit each way.
    press(pixel(1.2F, 1.4F));
    const auto drawn = std::get<msg::DrawItem>(*release(pixel(1.2F, 1.4F)).message);
    EXPECT_EQ(drawn.box, (element::Rectangle{1, 1, 0.5F, 0.5F}));
    EXPECT_EQ(drawn.kind, view::DrawnItemKind::Label);

    // A 2 x 1 box dragged by its Left handle past its right edge stays half a unit wide.
    EXPECT_EQ(resized_box({0, 0, 2, 1}, ResizeHandle::Left, {5, 0.5F}),
              (element::Rectangle{1.5F, 0, 0.5F, 1}));
    // A corner handle moves both of its sides and leaves the opposite corner where it was.
    EXPECT_EQ(resized_box({0, 0, 2, 1}, ResizeHandle::BottomRight, {3, 4}),
              (element::Rectangle{0, 0, 3, 4}));

    state.tool = view::MapTool::Select;
    const view::MapItem label = view::MapItem::label(label_at(1, 0, 0, 0, 0).id);
    state.selection = {label};
    // The label's bottom-right corner (7, 6); its handle reaches 4 pixels out.
    press({pixel(7, 6).x + 3, pixel(7, 6).y - 3});
    ASSERT_TRUE(std::holds_alternative<gesture::Resizing>(interaction.gesture));
    EXPECT_EQ(std::get<gesture::Resizing>(interaction.gesture).handle, ResizeHandle::BottomRight);
    EXPECT_EQ(map_editor_cursor(state, interaction, kBounds, pixel(7, 6)),
              CursorShape::ResizeDiagonalDown);
    // The dragged corner snaps to (8, 8), while the top-left corner stays at (5, 5): a 3 by 3 box.
    move(pixel(8.2F, 7.7F));
    const auto resized = std::get<msg::ResizeItem>(*release(pixel(8.2F, 7.7F)).message);
    EXPECT_EQ(resized.box, (element::Rectangle{5, 5, 3, 3}));
    EXPECT_EQ(resized.item, label);
}

TEST_F(EditorInputTest, HitTestsPreferRoomsThenTheTopmostItem) {
    // Both the label and the shape cover this point and the label wins; (8, 8) is covered by the
    // shape alone.
    EXPECT_EQ(map_view_item_at(state, {6, 5.5F}), view::MapItem::label(label_at(1, 0, 0, 0, 0).id));
    EXPECT_EQ(map_view_item_at(state, {8, 8}), view::MapItem::shape(shape_at(1, 0, 0, 0, 0).id));
    EXPECT_EQ(map_view_item_at(state, {9, 9}), view::MapItem::shape(shape_at(1, 0, 0, 0, 0).id))
        << "edges count";
    EXPECT_FALSE(map_view_item_at(state, {20, 20}));
    state.level = 1;
    // Room 1 is at the same place on level 0, so finding room 3 shows that the level is respected.
    EXPECT_EQ(map_view_room_at(state, {0, 0})->first, 3);
    EXPECT_FALSE(map_view_item_at(state, {6, 5.5F}));
}

TEST_F(EditorInputTest, EscapeEndsAnyGestureAndHoverIsNotCaptured) {
    press(pixel(4, -4));
    ASSERT_TRUE(std::holds_alternative<gesture::BoxSelecting>(interaction.gesture));
    // Sent without a cursor position: Escape must work wherever the pointer is.
    const auto escaped =
        send(canvas::KeyPressed{tarvex_toolkit::keyboard::Key::named("Escape"), {}}, std::nullopt);
    EXPECT_TRUE(escaped.capture);
    EXPECT_FALSE(escaped.message);
    EXPECT_TRUE(std::holds_alternative<gesture::Idle>(interaction.gesture));
    // The button is still down when Escape ends the gesture, so its later release must not
    // complete the box.
    EXPECT_FALSE(release(pixel(4, -4)).message);

    auto hover = move(pixel(3, 0));
    EXPECT_FALSE(hover.capture);
    EXPECT_EQ(std::get<msg::Hover>(*hover.message).room, (view::RoomKey{area_id(1), 2}));
    // The handler compares with the hovered room in the state. Without this step the next move
    // would publish the same hover again.
    apply(hover);
    hover = move(pixel(3.1F, 0));
    EXPECT_FALSE(hover.message);
    EXPECT_TRUE(hover.redraw);
    // Leaving the canvas keeps the hovered room.
    EXPECT_FALSE(send(canvas::CursorMoved{{900, 900}}, Point{900, 900}).message);
    EXPECT_EQ(map_editor_cursor(state, interaction, kBounds, pixel(0.2F, 0)),
              CursorShape::Crosshair);
    // The cursor follows the same zones as a press: a crosshair where an exit would start, a
    // pointer where the room would be selected.
    EXPECT_EQ(map_editor_cursor(state, interaction, kBounds, pixel(0, 0)), CursorShape::Pointer);
}

TEST(PlainInput, PansFromTheTargetAndHoversRooms) {
    MapperHarness maps;
    maps.put(area_of(area_id(1), {room_at(1, 1, 0)}));
    view::PlainMapViewState state;
    state.mapper = maps.shared();
    // Zoom and translation keep their defaults, which pixel() relies on.
    state.area = area_id(1);
    PlainCanvasState canvas_state;
    auto action = plain_map_canvas_update(canvas_state, state, canvas::WheelScrolled{true, 40, 0},
                                          kBounds, pixel(0, 0));
    EXPECT_EQ(std::get<view::plain_message::Pan>(*action.message).translation,
              (element::Vector{1, 0}));
    // The pan above was not applied, so (1.2, 0) is still 0.2 from the centre of room 1.
    action = plain_map_canvas_update(canvas_state, state, canvas::CursorMoved{pixel(1.2F, 0)},
                                     kBounds, pixel(1.2F, 0));
    EXPECT_EQ(std::get<view::plain_message::Hover>(*action.message).room,
              (view::RoomKey{area_id(1), 1}));
    EXPECT_FALSE(action.capture);
    plain_map_canvas_update(canvas_state, state, canvas::ButtonPressed{canvas::MouseButton::Right},
                            kBounds, pixel(0, 0));
    // Moving from map x 0 to -1 with the button held is 40 pixels, one unit of translation at this
    // zoom.
    action = plain_map_canvas_update(canvas_state, state, canvas::CursorMoved{pixel(-1, 0)},
                                     kBounds, pixel(-1, 0));
    EXPECT_EQ(std::get<view::plain_message::Pan>(*action.message).translation,
              (element::Vector{-1, 0}));
    // Released without a cursor position, and panning must end all the same.
    plain_map_canvas_update(canvas_state, state, canvas::ButtonReleased{}, kBounds, std::nullopt);
    EXPECT_FALSE(canvas_state.panning);
}

} // namespace
} // namespace tarvex_mapview::input
