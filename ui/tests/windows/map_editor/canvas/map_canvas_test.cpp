/*
 * Drives the map editor through its fixture and checks what canvas messages do to the stored area,
 * and when the map pane holds a canvas at all. Messages and key actions go in through the fixture,
 * and the edits are passed to finish before their effect is read back from the area. The other
 * tests look at the editor state after a reported player location. Undo and redo work on the edits
 * made before them, so the steps within a test depend on their order.
 */
#include "windows/map_editor/canvas/map_canvas.hpp"

#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/view.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::map_editor::map_canvas_test {

using tarvex_ui::testing::editor_look;

namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;
using commands::ObjectId;
namespace vm = tarvex_mapview::view::editor_message;
using view::MapItem;

const AreaId kTown = testing::area_id(1);

// Builds the whole map view and searches its element tree for a node with canvas props, so the
// answer comes from what would be drawn and not from a flag in the state.
bool shows_canvas(const State& state) {
    return static_cast<bool>(
        element::find_first(map_view(state, editor_look()), [](const element::Node& node) {
            return std::holds_alternative<element::CanvasProps>(node.props);
        }));
}

TEST(MapEditorCanvas, MovesAndResizesMadeOnTheCanvasAreUndoneStepByStep) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0), room_at(2, 1, 0)})});
    f.finish(f.show(kTown));
    f.finish(f.canvas(vm::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label, false}));
    f.finish(f.canvas(vm::DrawItem{{5, 5, 1, 1}, view::DrawnItemKind::Shape, false}));
    ASSERT_EQ(f.area(kTown).shapes.size(), 1U);
    // A copy, because the id is needed after later edits have changed the area's shapes.
    const map::Shape shape = f.area(kTown).shapes.front();
    EXPECT_EQ(shape.background_color, "#32323c");
    const ObjectId label = f.area(kTown).labels.at(0).id;

    // One move takes rooms, labels and shapes along; a resize sets the shape's box.
    f.select({MapItem::room(1), MapItem::label(label), MapItem::shape(shape.id)});
    // The offset is added to each selected item: room 1 goes from 0, 0 to 1, -1, the label from 0,
    // 4 to 1, 3 and the shape from 5, 5 to 6, 4.
    f.finish(f.canvas(vm::MoveSelection{{1, -1}}));
    EXPECT_EQ(f.room(kTown, 1)->x, 1);
    EXPECT_EQ(f.room(kTown, 1)->y, -1);
    EXPECT_EQ(f.room(kTown, 2)->x, 1) << "an unselected room stays";
    EXPECT_EQ(f.area(kTown).labels.front().x, 1);
    EXPECT_EQ(f.area(kTown).labels.front().y, 3);
    EXPECT_EQ(f.area(kTown).shapes.front().x, 6);
    // The box carries position as well as size: x goes from 6 to 4 while the width goes from 1 to
    // 0.5, and one undo has to bring both back.
    f.finish(f.canvas(vm::ResizeItem{MapItem::shape(shape.id), {4, 4, 0.5F, 3}}));
    EXPECT_EQ(f.area(kTown).shapes.front().width, 0.5F);
    EXPECT_EQ(f.area(kTown).shapes.front().height, 3);

    // Takes back the resize alone; the shape stays where the move put it, at x 6.
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.area(kTown).shapes.front().x, 6);
    EXPECT_EQ(f.area(kTown).shapes.front().width, 1);
    // The move was one command for three kinds of items, so a single undo returns the room, the
    // label and the shape together.
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room(kTown, 1)->x, 0);
    EXPECT_EQ(f.room(kTown, 1)->y, 0);
    EXPECT_EQ(f.area(kTown).labels.front().y, 4);
    EXPECT_EQ(f.area(kTown).shapes.front().x, 5);
    // Redo begins with the edit undone last, which is the move.
    f.finish(f.key(canvas_action::Redo{}));
    EXPECT_EQ(f.room(kTown, 1)->x, 1);
    EXPECT_EQ(f.area(kTown).shapes.front().y, 4);
}

TEST(MapEditorCanvas, TheMapPaneIsTheCanvasOnlyOnceAnAreaShows) {
    EditorFixture empty;
    EXPECT_FALSE(empty.state.view->area.has_value());
    EXPECT_FALSE(shows_canvas(empty.state));
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    EXPECT_TRUE(shows_canvas(f.state)) << "an own map shows at opening";
    // A location reported later does not take the shown area away.
    (void)f.send(CurrentLocation{.room_number = 3, .area = testing::area_id(5)});
    // The reported area 5 is not among the fixture's areas, so there is nothing to switch to.
    EXPECT_EQ(f.state.view->area, kTown);
}

TEST(MapEditorCanvas, FollowingThePlayerIntoAnotherAreaShowsThatAreasProperties) {
    const AreaId fields = testing::area_id(2);
    map::AreaWithDetails town = area_record(kTown, "Arden", {room_at(1, 0, 0)});
    town.properties = {{.name = "zone", .value = "299"}};
    map::AreaWithDetails open_fields = area_record(fields, "Midgaard", {room_at(7, 0, 0)});
    open_fields.properties = {{.name = "zone", .value = "30"}};
    EditorFixture f({town, open_fields});
    ASSERT_EQ(f.state.view->area, kTown) << "the first listed area shows at opening";
    (void)f.send(CurrentLocation{.room_number = 7, .area = fields});
    ASSERT_EQ(f.state.view->area, fields);
    // Both areas have exactly one property of the same name, so only the value, 30 and not 299,
    // tells whose list the inspector holds.
    ASSERT_EQ(f.state.inspector.area_properties.size(), 1U);
    EXPECT_EQ(f.state.inspector.area_properties[0].value, "30")
        << "the inspector kept the first area's properties";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::map_canvas_test
