/*
 * Drives the map canvas's messages through the editor window's update and checks the result in a
 * real session mapper. Each canvas message is wrapped as a window message; the update changes the
 * state at once and may return a task for work that storage must answer, such as creating exits,
 * labels and shapes. Running that task feeds its reply back into the window, which completes the
 * edit. The results are read from the mapper's current snapshot, not from the window.
 */
#include "windows/map_editor/map_canvas.hpp"

#include "element/inspect.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "sessions/session_maps.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"
#include "windows/map_editor/session_mapper_handle.hpp"
#include "windows/map_editor/view.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;
namespace vm = tarvex_mapview::view::editor_message;
using ::testing::Contains;
using ::testing::HasSubstr;

// The mapper may be null, which gives a window with no area to show.
State window_state(SharedMapperHandle mapper) {
    return make_state({.mapper = std::move(mapper), .server_name = "ice"});
}

// An editor window on a real session mapper, showing a session map made for the test.
struct Editor {
    // Members are destroyed in reverse order, so the directory outlives the mapper that stores its
    // files there.
    tarvex_testing::TempDir home;
    // This member shares its name with the maps namespace. Before "::" only namespaces and types
    // are looked up, so maps::mapper still names the namespace, while plain maps is this mapper.
    sessions::SharedMapper maps = sessions::open_session_mapper(
        {.local_store_dir = home.path() / "maps", .cache_dir = home.path() / "cache"});
    State state = window_state(session_mapper_handle(maps));
    AreaId area;

    // The area is created on the mapper's strand while get() blocks this thread, so the strand
    // must run on another thread. The location message that follows, with an area but no room,
    // makes the window show it.
    Editor() {
        auto created =
            boost::asio::co_spawn(
                maps::mapper::mapper_strand(),
                maps::mapper::mapper_create_area(
                    maps, {.name = "Test", .lifetime = tarvex_cloud::map::AreaLifetime::Session}),
                boost::asio::use_future)
                .get();
        area = created.value();
        (void)map_editor_update(state, CurrentLocation{std::nullopt, area});
    }
    // Waits for the mapper to close while the members, the directory among them, still exist.
    ~Editor() {
        boost::asio::co_spawn(maps::mapper::mapper_strand(), maps::mapper::mapper_close(maps),
                              boost::asio::use_future)
            .get();
    }

    // The returned update may hold a task that has not run. Unless it is passed to finish, the
    // exit, label or shape is not created.
    Update canvas(view::MapEditorMessage message) {
        return map_editor_update(state, map_canvas_message(std::move(message)));
    }
    // Runs the update's creation task here and hands its message back to the window.
    void finish(const Update& update) {
        update.task.run_now(
            [this](Message message) { (void)map_editor_update(state, std::move(message)); });
    }
    // Reads the newest snapshot on each call. The reference belongs to that snapshot, so read it
    // again after an edit instead of keeping it.
    const maps::model::AreaIndex& shown() { return *maps->snapshot()->areas.at(area); }
    const maps::model::IndexedRoom& room(RoomNumber number) {
        const auto found = maps::model::area_find_room(shown(), number);
        EXPECT_NE(found, nullptr) << number;
        return *found;
    }
};

TEST(MapEditorCanvas, TheCanvasEditsTheSessionsMapThroughTheEditor) {
    Editor editor;
    EXPECT_EQ(editor.state.view->area, editor.area) << "the first location shows its area";
    editor.state.view->tool = view::MapTool::AddRoom;
    // Rooms are added within the update itself, so there is no task to run. They are numbered 1
    // and 2 in the order they are placed.
    EXPECT_TRUE(editor.canvas(vm::PlaceRoom{{1, 2}, true}).task.is_none());
    EXPECT_TRUE(editor.canvas(vm::PlaceRoom{{3, 2}, false}).task.is_none());
    EXPECT_EQ(editor.room(1).x, 1);
    EXPECT_EQ(editor.room(2).x, 3);
    EXPECT_EQ(editor.state.view->selection, (view::Selection{view::MapItem::room(2)}));
    // The last placement, sent with false, has put the tool back to Select.
    EXPECT_EQ(editor.state.view->tool, view::MapTool::Select);

    // A two-way exit between the rooms, and a one-way exit to a point that makes room 3.
    const Update joined = editor.canvas(
        vm::DrawExit{1, map::Direction::East, map::Direction::West, RoomNumber{2}, false});
    EXPECT_EQ(joined.task.name(), "map editor: create exits");
    editor.finish(joined);
    // The target here is a point, not a room number, so the update adds room 3 at (3, 0) and
    // selects it before the exit's task has run.
    const Update onward = editor.canvas(
        vm::DrawExit{2, map::Direction::North, map::Direction::South, element::Point{3, 0}, true});
    EXPECT_EQ(editor.room(3).y, 0);
    EXPECT_EQ(editor.state.view->selection, (view::Selection{view::MapItem::room(3)}));
    editor.finish(onward);
    // Lists each exit as its direction and target room, read afresh from the current snapshot on
    // each call.
    const auto exits_of = [&](RoomNumber number) {
        std::vector<std::pair<map::Direction, std::optional<std::int32_t>>> found;
        for (const auto& exit : editor.room(number).exits) {
            found.emplace_back(exit.from_direction, exit.to_room_number);
        }
        return found;
    };
    EXPECT_THAT(exits_of(1), Contains(std::pair{map::Direction::East, std::optional{2}}));
    EXPECT_THAT(exits_of(2), Contains(std::pair{map::Direction::West, std::optional{1}}));
    EXPECT_THAT(exits_of(2), Contains(std::pair{map::Direction::North, std::optional{3}}));
    EXPECT_TRUE(exits_of(3).empty()) << "one way";

    // A label drawn on the canvas is selected once storage gave it its id.
    const Update drawn = editor.canvas(vm::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label});
    // Drawing drops the earlier selection of room 3 at once; the label can only be selected when
    // its id arrives.
    EXPECT_TRUE(editor.state.view->selection.empty());
    editor.finish(drawn);
    ASSERT_EQ(editor.shown().labels.size(), 1U);
    // A copy, because the later edits publish new snapshots and the id is still needed for the
    // selection.
    const map::Label label = editor.shown().labels.front();
    EXPECT_EQ(label.text, "Label");
    EXPECT_EQ(label.color, "#c8c8c8");
    EXPECT_EQ(label.font_size, 16);
    EXPECT_EQ(editor.state.view->selection, (view::Selection{view::MapItem::label(label.id)}));
    editor.finish(editor.canvas(vm::DrawItem{{5, 5, 1, 1}, view::DrawnItemKind::Shape}));
    ASSERT_EQ(editor.shown().shapes.size(), 1U);
    const map::Shape shape = editor.shown().shapes.front();
    EXPECT_EQ(shape.background_color, "#32323c");

    // Moving the selection moves rooms, labels and shapes; a resize sets the box.
    view::map_view_add_to_selection(*editor.state.view, view::MapItem::room(1));
    view::map_view_add_to_selection(*editor.state.view, view::MapItem::label(label.id));
    (void)editor.canvas(vm::MoveSelection{{1, -1}});
    EXPECT_EQ(editor.room(1).x, 2);
    EXPECT_EQ(editor.room(1).y, 1);
    EXPECT_EQ(editor.shown().labels.front().x, 1);
    EXPECT_EQ(editor.shown().labels.front().y, 3);
    EXPECT_EQ(editor.shown().shapes.front().x, 6);
    (void)editor.canvas(vm::ResizeItem{view::MapItem::shape(shape.id), {4, 4, 0.5F, 3}});
    EXPECT_EQ(editor.shown().shapes.front().width, 0.5F);
    EXPECT_EQ(editor.shown().shapes.front().height, 3);
}

// The room is placed while the area can still be edited; only then is a view-only version
// published in its place. Each kind of edit must afterwards leave the map as it was.
TEST(MapEditorCanvas, AViewOnlyAreaIsNotEdited) {
    Editor editor;
    (void)editor.canvas(vm::PlaceRoom{{1, 1}, false});
    // The area as shared with the user to look at.
    auto index = std::make_shared<maps::model::AreaIndex>(editor.shown());
    index->access = map::AreaAccess{.is_owner = false, .can_edit = false};
    maps::model::SharedSnapshot current = editor.maps->snapshot();
    // The new snapshot is built from the current one and published against it. The test stops here
    // if the mapper does not take it, since the area would still be editable.
    ASSERT_TRUE(editor.maps->publish(
        current, std::make_shared<const maps::model::MapperSnapshot>(
                     maps::model::mapper_commit(*current, editor.area, index))));
    (void)tarvex_ui::testing::take_log_lines();
    view::map_view_select_only(*editor.state.view, view::MapItem::room(1));
    (void)editor.canvas(vm::MoveSelection{{4, 4}});
    EXPECT_TRUE(
        editor.canvas(vm::DrawItem{{0, 0, 1, 1}, view::DrawnItemKind::Label}).task.is_none());
    (void)editor.canvas(vm::PlaceRoom{{2, 2}, false});
    // The room is still at x = 1 and still the only one, so neither the move nor the second
    // placement got through.
    EXPECT_EQ(editor.room(1).x, 1);
    EXPECT_EQ(editor.shown().rooms.size(), 1U);
    // The log was emptied just before these edits, so the message found here comes from one of
    // them.
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                Contains(HasSubstr("map editor: ignoring mutation request — the active area is "
                                   "view-only")));
    // Zoom and selection still work on it.
    (void)editor.canvas(vm::Zoom{80, std::nullopt});
    EXPECT_EQ(editor.state.view->zoom, 80);
}

TEST(MapEditorCanvas, TheMapPaneIsTheCanvasOnceAnAreaShows) {
    // Without a mapper no area shows, and the pane must then contain no canvas.
    const State blank = window_state(nullptr);
    EXPECT_FALSE(element::find_first(map_view(blank), [](const element::Node& node) {
        return std::holds_alternative<element::CanvasProps>(node.props);
    }));

    Editor editor;
    (void)editor.canvas(vm::PlaceRoom{{0, 0}, false});
    // Kept in a local because the canvas program used below is reached through it.
    const element::Element<Message> pane = map_view(editor.state);
    const auto found = element::find_first(pane, [](const element::Node& node) {
        return std::holds_alternative<element::CanvasProps>(node.props);
    });
    ASSERT_TRUE(found);
    // The pane's own program: a press on room 0's centre, on a 400 by 300 canvas centred on
    // it, selects it through the window's update.
    const auto& program = *found.props<element::CanvasProps>()->program;
    // The program keeps its state between events in this value, which its caller holds.
    std::any interaction = program.initial_state();
    // Placing the room has already selected it, so the selection is cleared to make sure that the
    // press is what selects it.
    view::map_view_clear_selection(*editor.state.view);
    // (200, 150) is the middle of the 400 by 300 canvas, where the room at (0, 0) lies. That room
    // has number 1, as the first one placed.
    const auto action =
        program.update(interaction, canvas::ButtonPressed{canvas::MouseButton::Left},
                       {0, 0, 400, 300}, element::Point{200, 150});
    ASSERT_TRUE(action.message);
    (void)map_editor_update(editor.state, found.deliver(*action.message));
    EXPECT_EQ(editor.state.view->selection, (view::Selection{view::MapItem::room(1)}));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor
