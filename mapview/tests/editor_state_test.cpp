/*
 * Drives the editor's view state without a canvas, through its helper functions and through
 * messages given to map_view_update. A message changes view matters such as selection, tool, zoom
 * and hover in the state, while requests to edit the map come back as events for the owner. The
 * tests compare both the returned event and the state left behind. Each test sets the area itself,
 * because the fixture only loads the snapshot.
 */
#include "view/editor_state.hpp"

#include "map_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvex_mapview::view {
namespace {

using namespace tarvex_mapview::testing;
namespace msg = editor_message;
namespace ev = editor_event;

class EditorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        map::AreaWithDetails area = area_of(area_id(1), {room_at(1, -3, 2), room_at(2, 5, 4),
                                                         room_at(3, 1, 3, 1), room_at(4, 10, 10)});
        // Label 2 lies over label 1 but on level 1, so a query that ignored the level would find
        // it too.
        area.labels = {label_at(1, 0, 0, 2, 1), label_at(2, 0, 0, 1, 1, 1)};
        area.shapes = {shape_at(1, 20, 20, 1, 1)};
        maps.put(std::move(area));
        state.snapshot = maps.snapshot();
    }

    // Only the id is used; the zero geometry passed to label_at plays no part.
    MapItem label1() const { return MapItem::label(label_at(1, 0, 0, 0, 0).id); }
    MapItem label2() const { return MapItem::label(label_at(2, 0, 0, 0, 0).id); }

    MapperHarness maps;
    MapEditorViewState state;
};

TEST_F(EditorStateTest, SetAreaCentresOnTheRoomsOfEveryLevelAndResetsTheView) {
    // The translation is the negated midpoint of the rooms: x (-3 + 10) / 2 = 3.5 and y (2 + 10) /
    // 2 = 6. The shape at (20, 20) does not count, or the centre would lie further out.
    map_view_set_area(state, area_id(1));
    // Rooms span x -3..10 and y 2..10 across both levels.
    EXPECT_EQ(state.translation, (element::Vector{-3.5F, -6}));
    // Every field gets a non-default value first, so that a reset can be told from a value that
    // was never touched. Zoom is the one that survives.
    state.level = 2;
    state.selection.insert(MapItem::room(1));
    state.hovered_room = RoomKey{area_id(1), 1};
    state.zoom = 7;
    map_view_set_area(state, area_id(1));
    EXPECT_EQ(state.level, 0);
    EXPECT_TRUE(state.selection.empty());
    EXPECT_FALSE(state.hovered_room);
    EXPECT_EQ(state.zoom, 7);

    // Not loaded, or none: centred on the origin.
    map_view_set_area(state, area_id(9));
    EXPECT_EQ(state.translation, (element::Vector{0, 0}));
    EXPECT_EQ(state.area, area_id(9));
    // Moved off the origin so that the next call has something to reset.
    state.translation = {4, 4};
    map_view_set_area(state, std::nullopt);
    EXPECT_EQ(state.translation, (element::Vector{0, 0}));
}

TEST_F(EditorStateTest, SetAreaWithTheDocumentedSpan) {
    maps.put(area_of(area_id(2), {room_at(1, -3, 2), room_at(2, 5, 4), room_at(3, 0, 3)}));
    // Taken again because the fixture's snapshot was made before area 2 was added.
    state.snapshot = maps.snapshot();
    map_view_set_area(state, area_id(2));
    // The midpoint of the extremes, not the mean of the rooms: x -3..5 gives 1, whereas the mean
    // of -3, 5 and 0 would be about 0.67.
    EXPECT_EQ(state.translation, (element::Vector{-1, -3}));
}

TEST_F(EditorStateTest, SetLevelDropsTheSelectionOnlyWhenTheLevelChanges) {
    map_view_set_area(state, area_id(1));
    state.selection.insert(MapItem::room(1));
    // Level 0 is already shown, so this call must leave the selection alone.
    map_view_set_level(state, 0);
    EXPECT_EQ(state.selection.size(), 1U);
    map_view_set_level(state, 1);
    EXPECT_EQ(state.level, 1);
    EXPECT_TRUE(state.selection.empty());
}

TEST_F(EditorStateTest, SelectionMessagesAndQueries) {
    map_view_set_area(state, area_id(1));
    EXPECT_TRUE(std::holds_alternative<ev::SelectionChanged>(
        map_view_update(state, msg::SelectItem{label1(), false})));
    EXPECT_EQ(map_view_single_selection(state), label1());
    // Asserted because the next line dereferences the result.
    ASSERT_TRUE(map_view_selected_box(state));
    EXPECT_EQ(map_view_selected_box(state)->second, (element::Rectangle{0, 0, 2, 1}));
    // Shift-click toggles it off again.
    map_view_update(state, msg::SelectItem{label1(), true});
    EXPECT_TRUE(state.selection.empty());

    map_view_select_only(state, MapItem::room(1));
    EXPECT_FALSE(map_view_selected_box(state)) << "a room has no box";
    map_view_add_to_selection(state, label1());
    // Adding an item twice keeps one entry, so the size below is 2: the room and the label.
    map_view_add_to_selection(state, label1());
    EXPECT_EQ(state.selection.size(), 2U);
    EXPECT_FALSE(map_view_single_selection(state));
    // A label on another level has no handles.
    map_view_select_only(state, label2());
    EXPECT_FALSE(map_view_selected_box(state));
    // A label and a shape with one id are two items.
    EXPECT_NE(MapItem::label(label1().id), MapItem::shape(label1().id));
}

TEST_F(EditorStateTest, BoxSelectUsesStrictOverlapOnTheShownLevel) {
    map_view_set_area(state, area_id(1));
    const MapItem shape1 = MapItem::shape(shape_at(1, 0, 0, 0, 0).id);
    struct Case {
        std::vector<MapItem> before;
        element::Rectangle box;
        bool additive;
        std::vector<MapItem> expected;
    };
    // Each case gives the selection before, the box, whether it is additive, and the selection
    // after. Room 1's left edge is -3 - 0.25 = -3.25; a box from -4 with width 0.75 ends exactly
    // there and only touches it, while 0.76 reaches -3.24 and overlaps.
    const std::vector<Case> cases = {
        // The box's right side equals room 1's left edge (x - 0.25): not selected.
        {{}, {-4, 1, 0.75F, 2}, false, {}},
        {{}, {-4, 1, 0.76F, 2}, false, {MapItem::room(1)}},
        // Room 3 is on level 1; the level-0 label overlaps.
        {{}, {0.5F, 0.5F, 1, 3}, false, {label1()}},
        // A click on empty space clears; additive keeps what was there.
        {{label1()}, {30, 30, 0, 0}, true, {label1()}},
        {{label1()}, {30, 30, 0, 0}, false, {}},
        {{label1()}, {19, 19, 2, 2}, true, {label1(), shape1}},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, since the update changes the same state.
        state.selection = Selection(c.before.begin(), c.before.end());
        map_view_update(state, msg::BoxSelect{c.box, c.additive});
        EXPECT_EQ(state.selection, Selection(c.expected.begin(), c.expected.end()))
            << c.box.x << "," << c.box.y << " " << c.box.width;
    }
}

TEST_F(EditorStateTest, MessagesBecomeEvents) {
    map_view_set_area(state, area_id(1));
    state.tool = MapTool::AddRoom;
    // The flag decides whether the tool stays active: with true AddRoom remains for the next room,
    // with false the tool falls back to Select.
    auto event = map_view_update(state, msg::PlaceRoom{{1, 2}, true});
    EXPECT_EQ(std::get<ev::CreateRoom>(event).point, (element::Point{1, 2}));
    EXPECT_EQ(state.tool, MapTool::AddRoom);
    map_view_update(state, msg::PlaceRoom{{1, 2}, false});
    EXPECT_EQ(state.tool, MapTool::Select);

    state.tool = MapTool::AddShape;
    event = map_view_update(state, msg::DrawItem{{0, 0, 1, 1}, DrawnItemKind::Shape, false});
    EXPECT_TRUE(std::holds_alternative<ev::CreateShape>(event));
    EXPECT_EQ(state.tool, MapTool::Select);
    EXPECT_TRUE(std::holds_alternative<ev::CreateLabel>(
        map_view_update(state, msg::DrawItem{{0, 0, 1, 1}, DrawnItemKind::Label, true})));

    // Zoom and pan are applied to the state at once and leave the owner nothing to do, hence the
    // Nothing event. Without a translation, as in the second zoom, the old one is kept.
    event = map_view_update(state, msg::Zoom{80, element::Vector{1, 1}});
    EXPECT_TRUE(std::holds_alternative<ev::Nothing>(event));
    EXPECT_EQ(state.zoom, 80);
    EXPECT_EQ(state.translation, (element::Vector{1, 1}));
    map_view_update(state, msg::Zoom{60, std::nullopt});
    EXPECT_EQ(state.translation, (element::Vector{1, 1}));
    map_view_update(state, msg::Pan{{3, 4}});
    EXPECT_EQ(state.translation, (element::Vector{3, 4}));

    const RoomKey hovered{area_id(1), 2};
    // A hover does both: it updates the state and reports the room to the owner.
    event = map_view_update(state, msg::Hover{hovered});
    EXPECT_EQ(std::get<ev::HoverChanged>(event).room, hovered);
    EXPECT_EQ(state.hovered_room, hovered);

    event = map_view_update(
        state, msg::DrawExit{1, map::Direction::East, map::Direction::West, RoomNumber{2}, true});
    // The target is a variant; here it holds the number of an existing room.
    EXPECT_EQ(std::get<RoomNumber>(std::get<ev::CreateExit>(event).target), 2);
    event = map_view_update(state, msg::MoveSelection{{1, 0}});
    EXPECT_EQ(std::get<ev::MoveSelected>(event).delta, (element::Vector{1, 0}));
    EXPECT_TRUE(state.selection.empty()) << "the view edits nothing";
}

} // namespace
} // namespace tarvex_mapview::view
