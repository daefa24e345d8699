/*
 * Checks what the map editor's window state and its maps become after canvas messages, shortcuts,
 * ticks and snapshot announcements. Most cases send an action through the fixture, get an update
 * back, and pass it to finish before they read the result, because work such as giving a label its
 * id completes only there. Selection, tool, level and undo history belong to one window's state,
 * while the mapper and the clipboard can be shared by two windows. The snapshot stream is driven
 * as a coroutine on an io_context of its own. The last case goes the whole way from the built
 * view, through a press on its canvas program, to the window's update.
 */
#include "windows/map_editor/canvas/canvas_actions.hpp"

#include "canvas/program.hpp"
#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/view.hpp"
#include "windows/map_editor/snapshot_stream.hpp"
#include "windows/map_editor/window.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::canvas_test {

using tarvex_ui::testing::editor_look;

namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using ::testing::HasSubstr;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace map = tarvex_cloud::map;
namespace maps = tarvex_maps;
using commands::ObjectId;
namespace view = tarvex_mapview::view;
namespace vm = tarvex_mapview::view::editor_message;
using view::MapItem;

const AreaId kTown = testing::area_id(1);
const AreaId kFields = testing::area_id(2);

// Two own maps: "Fields" with room 41, "Town" with rooms 1 to 3, a label and a shape.
std::vector<map::AreaWithDetails> two_maps() {
    // room_at takes number, x and y, so the three rooms lie in a row at x 0, 1 and 2 with y 0. The
    // positions and numbers expected further down are counted from these.
    map::AreaWithDetails town =
        area_record(kTown, "Town", {room_at(1, 0, 0), room_at(2, 1, 0), room_at(3, 2, 0)});
    // Town comes first here and has the lower id, so a default area of Fields can only come from
    // sorting by name, not from list order or id order.
    return {town, area_record(kFields, "Fields", {room_at(41, 0, 0)})};
}

// Starts on Town, where the cases need several rooms, instead of the default area, which is
// Fields.
struct CanvasFixture : EditorFixture {
    CanvasFixture() : EditorFixture(two_maps()) { finish(show(kTown)); }

    /// Adds a label to the shown area as the canvas draws one, and gives its id.
    ObjectId draw_label() {
        // The label's top left is at x 0, y 4, clear of the rooms on y 0. Drawing also adds one
        // undo step, which cases that count the history have to include.
        const Update drawn = canvas(vm::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label, false});
        finish(drawn);
        // The id is known only after finish has run the update, and the new label is taken to be
        // the last in the list.
        return area(kTown).labels.back().id;
    }
    /// Shows `area` as another user's map that the user may `access`.
    void share(const AreaId& id, map::AreaAccess access) {
        // Works on a copy of the area, so snapshots already handed out keep their old access. Call
        // it after drawing what the case needs, since the copy takes the area as it is now.
        auto index = std::make_shared<maps::model::AreaIndex>(area(id));
        index->access = access;
        auto current = mapper().snapshot();
        // The new snapshot is built from the same current one that is handed to publish, so the
        // two must stay a pair. A failed assertion returns from this helper only; the calling case
        // goes on.
        ASSERT_TRUE(
            mapper().publish(current, std::make_shared<const maps::model::MapperSnapshot>(
                                          maps::model::mapper_commit(*current, id, index))));
    }
};

TEST(MapEditorCanvasActions, TheDefaultAreaIsTheFirstOwnMapByName) {
    EditorFixture f(two_maps());
    EXPECT_EQ(f.state.view->area, kFields);
    EXPECT_EQ(map_editor::Window::title(f.state), "tarvex map editor - Fields");
}

TEST(MapEditorCanvasActions, ArrowsNudgeTheSelectionByOneUnitAsOneUndoStep) {
    CanvasFixture f;
    const ObjectId label = f.draw_label();
    f.select({});
    // With an empty selection the update carries no task, and the history keeps just the one step
    // that draw_label made.
    EXPECT_TRUE(f.key(canvas_action::Nudge{1, 0}).task.is_none());
    EXPECT_EQ(f.state.history.undo.size(), 1U) << "nothing selected, nothing nudged";
    f.select({MapItem::room(1), MapItem::label(label)});
    // One press moves a room and a label together: the room from y 0 to 1, the label from y 4 to
    // 5. The history grows from 1 to 2, so a single undo has to put both back.
    f.finish(f.key(canvas_action::Nudge{0, 1}));
    EXPECT_EQ(f.room(kTown, 1)->y, 1);
    EXPECT_EQ(f.area(kTown).labels.back().y, 5);
    EXPECT_EQ(f.state.history.undo.size(), 2U);
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room(kTown, 1)->y, 0);
    EXPECT_EQ(f.area(kTown).labels.back().y, 4);
}

TEST(MapEditorCanvasActions, ANewRoomIsNumberedOneAboveTheHighestAndSelected) {
    CanvasFixture f;
    f.state.view->tool = view::MapTool::AddRoom;
    f.finish(f.canvas(vm::PlaceRoom{{5, 5}, false}));
    // Town's highest number is 3, so the new room gets 4.
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(4)}));
    f.finish(f.show(kFields));
    f.finish(f.canvas(vm::PlaceRoom{{1, 1}, false}));
    // Fields holds only room 41. The new room becomes 42 although 1 is free, which shows that gaps
    // are not filled.
    EXPECT_EQ(f.room_numbers(kFields), (std::vector<std::int32_t>{41, 42}));
}

TEST(MapEditorCanvasActions, UndoingANewRoomLeavesNothingSelected) {
    CanvasFixture f;
    f.state.view->tool = view::MapTool::AddRoom;
    f.finish(f.canvas(vm::PlaceRoom{{5, 5}, false}));
    // These two are preconditions: unless the new room is selected and the form shows its x of 5,
    // the empty values after the undo would prove nothing.
    ASSERT_EQ(f.state.view->selection, (view::Selection{MapItem::room(4)}));
    ASSERT_EQ(f.state.inspector.x_text, "5");
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3}));
    // The selection refers to a room by number, so undoing the creation has to drop room 4 from it
    // as well as from the area.
    EXPECT_TRUE(f.state.view->selection.empty()) << "the deleted room stayed selected";
    EXPECT_EQ(f.state.inspector.x_text, "") << "the form shows no room";
    // Redo makes the room again; it is not selected by the redo.
    f.finish(f.key(canvas_action::Redo{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(MapEditorCanvasActions, ATwoWayConnectionMakesTwoExitsAndUndoDeletesBoth) {
    CanvasFixture f;
    f.finish(f.canvas(
        vm::DrawExit{1, map::Direction::East, map::Direction::West, RoomNumber{3}, false}));
    // The sizes are asserted, not just expected, because the next check indexes the first exit and
    // must not run on an empty list.
    ASSERT_EQ(f.room(kTown, 1)->exits.size(), 1U);
    ASSERT_EQ(f.room(kTown, 3)->exits.size(), 1U);
    EXPECT_EQ(f.room(kTown, 3)->exits[0].to_room_number, 1);
    // Both exits came from one drawing, so one undo must clear them on both rooms. Undoing only
    // one side would leave a connection that leads one way.
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_TRUE(f.room(kTown, 1)->exits.empty());
    EXPECT_TRUE(f.room(kTown, 3)->exits.empty());
    // To a point: a new room is made there, selected, and undo removes it with its exit.
    f.finish(f.canvas(vm::DrawExit{2, map::Direction::North, map::Direction::South,
                                   element::Point{1, -1}, true}));
    // The target is a free point instead of a room number, so a room is made with the next number,
    // 4, and the exit of room 2 leads to it.
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(4)}));
    EXPECT_EQ(f.room(kTown, 2)->exits.at(0).to_room_number, 4);
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(f.room(kTown, 2)->exits.empty());
}

// The shift counts pastes since the last copy. Room 1 at 0,0 lands at 1,1 as room 4 and then at
// 2,2 as room 5, since its own number is taken in Town.
TEST(MapEditorCanvasActions, PastesIntoTheCopiedAreaShiftFurtherEachTime) {
    CanvasFixture f;
    f.select({MapItem::room(1)});
    f.finish(f.key(canvas_action::Copy{}));
    f.finish(f.key(canvas_action::Paste{}));
    f.finish(f.key(canvas_action::Paste{}));
    EXPECT_EQ(f.room(kTown, 4)->x, 1);
    EXPECT_EQ(f.room(kTown, 5)->x, 2);
    EXPECT_EQ(f.room(kTown, 5)->y, 2);
    // Only the latest paste is selected, neither the copied room nor the earlier paste.
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(5)}));
    // Another area: no shift, the number kept where it is free.
    f.finish(f.show(kFields));
    f.finish(f.key(canvas_action::Paste{}));
    // Number 1 is free in Fields, so the pasted room keeps it, along with its x of 0, even though
    // two shifted pastes came before.
    EXPECT_EQ(f.room(kFields, 1)->x, 0);
    // A new copy starts the shift again.
    f.finish(f.show(kTown));
    f.select({MapItem::room(2)});
    f.finish(f.key(canvas_action::Copy{}));
    f.finish(f.key(canvas_action::Paste{}));
    // Room 2 sits at 1,0, and the first paste after a new copy shifts by one, giving 2,1. Had the
    // count gone on from the earlier pastes, the room would lie further out.
    EXPECT_EQ(f.room(kTown, 6)->x, 2);
    EXPECT_EQ(f.room(kTown, 6)->y, 1);
}

TEST(MapEditorCanvasActions, APasteInAnotherWindowUsesTheSameClipboard) {
    CanvasFixture f;
    f.select({MapItem::room(2)});
    f.finish(f.key(canvas_action::Copy{}));
    // A second window state with its own id, built on the same mapper and the same clipboard.
    // Sharing the clipboard is what lets it paste what the first window copied.
    State other = make_state({.id = tarvex_toolkit::window::WindowId{8},
                              .mapper = f.state.mapper,
                              .cloud = tarvex_ui::testing::cloud_handle(false),
                              .clipboard = f.clipboard});
    (void)testing::settled(other, area_list::SelectArea{kFields});
    (void)testing::settled(other, Shortcut{other.id, canvas_action::Paste{}});
    // Room 2 keeps its number, because Fields has only 41.
    EXPECT_EQ(f.room_numbers(kFields), (std::vector<std::int32_t>{2, 41}));
    EXPECT_EQ(f.room(kFields, 2)->x, 1) << "no shift into another area";
}

TEST(MapEditorCanvasActions, PageKeysChangeTheLevelAndCtrlTakesTheSelectionAlong) {
    CanvasFixture f;
    const ObjectId label = f.draw_label();
    f.select({MapItem::room(1), MapItem::label(label)});
    // Moving the selection up changes the level of the room and the label and the shown level in
    // one go, so the moved items stay in sight and stay selected.
    f.finish(f.key(canvas_action::MoveSelectionUp{}));
    EXPECT_EQ(f.state.view->level, 1);
    EXPECT_EQ(f.state.view->selection.size(), 2U) << "the selection moved along";
    EXPECT_EQ(f.room(kTown, 1)->level, 1);
    EXPECT_EQ(f.area(kTown).labels.back().level, 1);
    f.finish(f.key(canvas_action::Undo{}));
    // Undo reverts the map, not the view: the room is back on level 0 while the window still shows
    // level 1.
    EXPECT_EQ(f.room(kTown, 1)->level, 0);
    EXPECT_EQ(f.state.view->level, 1) << "undo leaves the shown level";
    // Changing the level without taking the selection along clears it. The step starts from the
    // shown level, so 1 becomes 2.
    f.finish(f.key(canvas_action::LevelUp{}));
    EXPECT_EQ(f.state.view->level, 2);
    EXPECT_TRUE(f.state.view->selection.empty());
    // The level is a signed 32-bit number, and adding one to its maximum would overflow, so the
    // step must stop there.
    f.state.view->level = std::numeric_limits<std::int32_t>::max();
    f.finish(f.key(canvas_action::LevelUp{}));
    EXPECT_EQ(f.state.view->level, std::numeric_limits<std::int32_t>::max())
        << "no step past the last level";
}

TEST(MapEditorCanvasActions, EscapeUndoesOneThingAPress) {
    CanvasFixture f;
    // Sets up all three things Escape can undo at once, so each press shows which comes next: the
    // dialog, then the drawing tool, then the selection.
    f.state.dialog = dialogs::ServerScopesDialog{.name = "Town"};
    f.state.view->tool = view::MapTool::AddShape;
    f.select({MapItem::room(1)});
    f.finish(f.key(canvas_action::Escape{}));
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_EQ(f.state.view->tool, view::MapTool::AddShape);
    f.finish(f.key(canvas_action::Escape{}));
    EXPECT_EQ(f.state.view->tool, view::MapTool::Select);
    // Going back to the Select tool must not clear the selection in the same press; that is left
    // for the third one.
    EXPECT_FALSE(f.state.view->selection.empty());
    f.finish(f.key(canvas_action::Escape{}));
    EXPECT_TRUE(f.state.view->selection.empty());
}

TEST(MapEditorCanvasActions, DeleteRemovesTheSelectionAndUndoBringsItBack) {
    CanvasFixture f;
    const ObjectId label = f.draw_label();
    f.select({MapItem::room(2), MapItem::label(label)});
    // The room and the label go in a single undo step, so one undo is enough to bring back both.
    f.finish(f.key(canvas_action::DeleteSelection{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(f.area(kTown).labels.empty());
    EXPECT_TRUE(f.state.view->selection.empty());
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(f.area(kTown).labels.size(), 1U);
    // Undo makes the label anew, so redo has to aim at the label that now exists, not merely at
    // the id recorded when it was first deleted.
    f.finish(f.key(canvas_action::Redo{}));
    EXPECT_TRUE(f.area(kTown).labels.empty()) << "redo deletes the label undo made";
}

TEST(MapEditorCanvasActions, CutOnAMapThatForbidsCopyingRoomsCutsOnlyTheLabel) {
    CanvasFixture f;
    const ObjectId label = f.draw_label();
    // The map may be edited but its rooms may not be copied. The label is drawn before this, so it
    // is part of the copied area.
    f.share(kTown, {.can_edit = true, .can_copy = false});
    f.select({MapItem::room(1), MapItem::room(2), MapItem::label(label)});
    f.finish(f.key(canvas_action::Cut{}));
    EXPECT_TRUE(f.area(kTown).labels.empty());
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3}));
    // Rooms that could not be copied are neither deleted nor deselected. Deleting them would lose
    // them, as the clipboard holds only the label.
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(1), MapItem::room(2)}));
    EXPECT_TRUE(f.state.copy_refused.has_value()) << "the notice shows";
    EXPECT_EQ(f.clipboard->load()->labels.size(), 1U);
    EXPECT_TRUE(f.clipboard->load()->rooms.empty());
}

TEST(MapEditorCanvasActions, AViewOnlyMapIsNotEditedAndSaysSoOnce) {
    CanvasFixture f;
    f.share(kTown, {.can_edit = false});
    f.select({MapItem::room(1)});
    (void)tarvex_ui::testing::take_log_lines();
    f.finish(f.canvas(vm::MoveSelection{{4, 4}}));
    EXPECT_EQ(f.room(kTown, 1)->x, 0);
    // The log was emptied just before the move, and ElementsAre with one matcher demands exactly
    // one line, so a repeated message would fail here too.
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                ::testing::ElementsAre(HasSubstr(
                    "map editor: ignoring mutation request — the active area is view-only")));
    f.finish(f.key(canvas_action::DeleteSelection{}));
    f.finish(f.key(canvas_action::Paste{}));
    EXPECT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1, 2, 3}));
    (void)f.send(map_editor::canvas::SetTool{view::MapTool::AddLabel});
    // A drawing tool cannot be picked on a view-only area, so the tool stays at Select.
    EXPECT_EQ(f.state.view->tool, view::MapTool::Select);
    // Zoom still works on it.
    (void)f.canvas(vm::Zoom{80, std::nullopt});
    EXPECT_EQ(f.state.view->zoom, 80);
}

TEST(MapEditorCanvasActions, AKeyOfAnotherWindowAndTheSameAreaAgainChangeNothing) {
    CanvasFixture f;
    f.select({MapItem::room(1)});
    f.finish(f.key(canvas_action::Nudge{1, 0}));
    (void)f.send(Shortcut{tarvex_toolkit::window::WindowId{99}, canvas_action::Nudge{1, 0}});
    // The nudge of this window took x from 0 to 1. The one addressed to window 99 must be dropped,
    // or x would be 2.
    EXPECT_EQ(f.room(kTown, 1)->x, 1);
    f.state.view->tool = view::MapTool::AddRoom;
    // Showing the area already shown returns no request, and it must not reset the window's state,
    // which would cost the user the undo history.
    EXPECT_FALSE(f.show(kTown).request.has_value());
    EXPECT_EQ(f.state.history.undo.size(), 1U) << "showing the shown area keeps the history";
    EXPECT_EQ(f.state.view->tool, view::MapTool::AddRoom);
    f.finish(f.show(kFields));
    // Undo steps belong to the area they were made in, so moving to Fields empties the history.
    EXPECT_TRUE(f.state.history.undo.empty()) << "undo does not cross areas";
    EXPECT_EQ(f.state.view->tool, view::MapTool::AddRoom) << "an editable area keeps the tool";
}

TEST(MapEditorCanvasActions, TheCopyNoticeGoesFiveSecondsAfterTheTickThatSawIt) {
    CanvasFixture f;
    // The notice is set without a time. The first tick that sees it starts the five seconds, so it
    // stays at 4.9 seconds after that tick and goes at 5.
    f.state.copy_refused.emplace();
    // Made-up time points stand in for the clock, so the case does not have to wait.
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    (void)f.send(Tick{start});
    (void)f.send(Tick{start + std::chrono::milliseconds(4900)});
    EXPECT_TRUE(f.state.copy_refused.has_value());
    (void)f.send(Tick{start + std::chrono::seconds(5)});
    EXPECT_FALSE(f.state.copy_refused.has_value());
}

TEST(MapEditorCanvasActions, ALabelDrawnOnTheCanvasIsSelectedOnceItHasItsId) {
    CanvasFixture f;
    const Update drawn = f.canvas(vm::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label, false});
    // Before the update is finished the label has no id to select it by. The undo step exists
    // already and counts one creation it still waits for.
    EXPECT_TRUE(f.state.view->selection.empty());
    EXPECT_EQ(f.state.history.undo.back().pending_creations, 1U);
    f.finish(drawn);
    ASSERT_EQ(f.area(kTown).labels.size(), 1U);
    const map::Label& label = f.area(kTown).labels.front();
    EXPECT_EQ(label.text, "Label");
    EXPECT_EQ(label.color, "#c8c8c8");
    EXPECT_EQ(label.font_size, 16);
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::label(label.id)}));

    // Selecting on the canvas before the id comes keeps the label out of the selection.
    const Update later = f.canvas(vm::DrawItem{{3, 4, 2, 1}, view::DrawnItemKind::Label, false});
    (void)f.canvas(vm::SelectItem{MapItem::room(2), false});
    // The id arrives after the user has picked room 2. The late label must not take over that
    // newer selection, though it is still added to the area.
    f.finish(later);
    EXPECT_EQ(f.area(kTown).labels.size(), 2U);
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(2)}));
}

TEST(MapEditorKeys, NamedKeysWorkWithAnyModifierAndLettersOnlyWithCtrl) {
    namespace event = tarvex_toolkit::event;
    namespace keyboard = tarvex_toolkit::keyboard;
    struct Case {
        keyboard::Key key;
        keyboard::Modifiers modifiers;
        // The index of the expected action in the CanvasAction variant, or nullopt when the key is
        // no shortcut. An index tells the kind of action only, not its values such as the
        // direction of a nudge.
        std::optional<std::size_t> action;
    };
    const auto index_of = [](CanvasAction action) { return action.index(); };
    const keyboard::Modifiers none;
    const keyboard::Modifiers ctrl{.control = true};
    const keyboard::Modifiers ctrl_shift{.shift = true, .control = true};
    // Letters are matched whatever their case, so "C" with ctrl alone still copies, while shift
    // turns ctrl and z from undo into redo. The last three rows must give nothing: a letter
    // without ctrl, a letter outside the shortcuts, and a named key that has no action.
    const Case kCases[] = {
        {keyboard::Key::named("ArrowLeft"), none, index_of(canvas_action::Nudge{})},
        {keyboard::Key::named("ArrowDown"), ctrl, index_of(canvas_action::Nudge{})},
        {keyboard::Key::named("PageUp"), none, index_of(canvas_action::LevelUp{})},
        {keyboard::Key::named("PageUp"), ctrl, index_of(canvas_action::MoveSelectionUp{})},
        {keyboard::Key::named("PageDown"), ctrl, index_of(canvas_action::MoveSelectionDown{})},
        {keyboard::Key::named("Delete"), none, index_of(canvas_action::DeleteSelection{})},
        {keyboard::Key::named("Backspace"), none, index_of(canvas_action::DeleteSelection{})},
        {keyboard::Key::named("Escape"), none, index_of(canvas_action::Escape{})},
        {keyboard::Key::character("z"), ctrl, index_of(canvas_action::Undo{})},
        {keyboard::Key::character("Z"), ctrl_shift, index_of(canvas_action::Redo{})},
        {keyboard::Key::character("y"), ctrl, index_of(canvas_action::Redo{})},
        {keyboard::Key::character("C"), ctrl, index_of(canvas_action::Copy{})},
        {keyboard::Key::character("x"), ctrl, index_of(canvas_action::Cut{})},
        {keyboard::Key::character("v"), ctrl, index_of(canvas_action::Paste{})},
        {keyboard::Key::character("v"), none, std::nullopt},
        {keyboard::Key::character("é"), ctrl, std::nullopt},
        {keyboard::Key::named("Enter"), none, std::nullopt},
    };
    for (const Case& c : kCases) {
        // Names the key in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.key.value);
        const event::Event pressed = event::KeyPressed{
            .key = c.key, .physical = {}, .modifiers = c.modifiers, .text = {}, .repeat = false};
        const auto action = keyboard_shortcut_action(pressed, event::Status::Ignored);
        EXPECT_EQ(action ? std::optional(action->index()) : std::nullopt, c.action);
        EXPECT_FALSE(keyboard_shortcut_action(pressed, event::Status::Captured))
            << "a key a widget took is not the canvas's";
    }
    // The table compares kinds only, so the direction is checked here: the left arrow must nudge x
    // by -1.
    const auto left =
        keyboard_shortcut_action(event::KeyPressed{.key = keyboard::Key::named("ArrowLeft"),
                                                   .physical = {},
                                                   .modifiers = none,
                                                   .text = {},
                                                   .repeat = false},
                                 event::Status::Ignored);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(std::get<canvas_action::Nudge>(*left).dx, -1);
}

TEST(MapEditorWindow, TheSubscriptionIsAKeyListenerAHalfSecondTickAndTheMappersSnapshots) {
    CanvasFixture f;
    const auto recipes = map_editor::Window::subscription(f.state).recipes();
    ASSERT_EQ(recipes.size(), 3U);
    // Only the start of the name is compared; what follows the last colon is left open.
    EXPECT_TRUE(recipes.back().name.starts_with("stream:map-editor-snapshots:7:"));
}

// Where the stream's messages go: kept, until told to refuse them as a stopped subscription.
class Kept final : public tarvex_toolkit::subscription::detail::Outlet {
public:
    // Returning false tells the stream that nobody listens any more, and the message is dropped. A
    // message of any other kind makes any_cast or get throw instead of being kept unnoticed.
    bool send(tarvex_toolkit::element::AnyMessage message) override {
        if (refusing) return false;
        const std::lock_guard lock(mutex_);
        published_.push_back(
            std::get<SnapshotPublished>(std::any_cast<Message>(std::move(message))).published);
        return true;
    }
    // Returns a copy made under the lock, so the caller can go through it while send adds more.
    std::vector<tarvex_maps::mapper::PublishedSnapshot> published() const {
        const std::lock_guard lock(mutex_);
        return published_;
    }
    // Atomic because send reads it before taking the lock and the case sets it without one.
    std::atomic<bool> refusing{false};

private:
    mutable std::mutex mutex_;
    std::vector<tarvex_maps::mapper::PublishedSnapshot> published_;
};

// False both when the snapshot has no Town and when Town lacks the room. The lookup gives a
// pointer to the held area pointer, hence the double dereference.
bool holds_room(const tarvex_maps::mapper::PublishedSnapshot& published, std::int32_t number) {
    const auto* area = published.snapshot->areas.get(kTown);
    return area != nullptr && tarvex_maps::model::area_find_room(**area, number) != nullptr;
}

TEST(MapEditorSnapshotStream, SendsWhatTheMapperHoldsThenWhatEachWriteAnnounces) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    auto recipes = published_snapshots(f.window, f.shared_mapper()).recipes();
    ASSERT_EQ(recipes.size(), 1U);
    // Points into recipes, so recipes must stay alive and unchanged for as long as the stream is
    // used.
    auto* stream = std::get_if<tarvex_toolkit::subscription::Stream>(&recipes.front().source);
    ASSERT_NE(stream, nullptr);
    auto kept = std::make_shared<Kept>();
    // Declared after the fixture, the recipes and the outlet, so it is destroyed before them,
    // together with any work still queued in it.
    boost::asio::io_context io;
    // This only queues the coroutine; it makes progress while run_until runs io. Being detached,
    // it reports its end to nobody, which is why the end is later seen through io.stopped().
    boost::asio::co_spawn(io, stream->run(kept), boost::asio::detached);

    ASSERT_TRUE(tarvex_testing::run_until(io, std::chrono::seconds(5), [&] { return !kept->published().empty(); }));
    EXPECT_EQ(kept->published().front().snapshot, f.mapper().snapshot())
        << "the first is what the mapper holds at the start";

    tarvex_maps::mapper::mapper_upsert_room(f.mapper(), {kTown, 2}, {.title = "Two"});
    // Waits for a snapshot that holds room 2, not for a number of messages. Calling back() is fine
    // here, since the wait above made sure the list is not empty.
    ASSERT_TRUE(tarvex_testing::run_until(
        io, std::chrono::seconds(5), [&] { return holds_room(kept->published().back(), 2); }));
    const auto seen = kept->published();
    // Starts at 1 to compare each snapshot with the one before it. Serials must rise strictly, so
    // a snapshot sent twice or out of order fails.
    for (std::size_t at = 1; at < seen.size(); ++at) {
        EXPECT_LT(seen[at - 1].serial, seen[at].serial);
    }

    // A stopped subscription ends the stream at its next announcement.
    kept->refusing = true;
    // The stream learns of the refusal only when it tries to send, so another write is needed to
    // make it do so.
    tarvex_maps::mapper::mapper_upsert_room(f.mapper(), {kTown, 3}, {.title = "Three"});
    // Clears a stopped state left by the earlier runs. Otherwise io could do no more work, and
    // io.stopped() could be true before the stream has ended.
    io.restart();
    // Once the coroutine returns, io has no work left and stops, which is the sign that the stream
    // ended.
    EXPECT_TRUE(tarvex_testing::run_until(io, std::chrono::seconds(5), [&] { return io.stopped(); }));
}

TEST(MapEditorCanvasActions, ThePressOfTheCanvasProgramReachesTheWindow) {
    CanvasFixture f;
    const element::Element<Message> pane = map_view(f.state, editor_look());
    // Searches the built tree by the kind of node, so the case does not depend on where the view
    // places the canvas.
    const auto found = element::find_first(pane, [](const element::Node& node) {
        return std::holds_alternative<element::CanvasProps>(node.props);
    });
    ASSERT_TRUE(found);
    // A press on room 2's centre, on a 400 by 300 canvas centred on the rooms, selects it.
    const auto& program = *found.props<element::CanvasProps>()->program;
    // The program is const and keeps its interaction state outside itself, so the caller has to
    // hold it and pass it to update.
    std::any interaction = program.initial_state();
    const auto action =
        program.update(interaction, canvas::ButtonPressed{canvas::MouseButton::Left},
                       {0, 0, 400, 300}, element::Point{200, 150});
    // The program must publish a message; the next step dereferences it, and deliver turns it into
    // the one the window's update takes.
    ASSERT_TRUE(action.message);
    (void)map_editor_update(f.state, found.deliver(*action.message));
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(2)}));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::canvas_test
