#include "windows/map_editor/update.hpp"

#include "element/inspect.hpp"
#include "model/area_index.hpp"
#include "model/mapper_snapshot.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "task/send.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/toolbar.hpp"
#include "windows/map_editor/view.hpp"
#include "windows/map_editor/window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::update_test {
namespace {

namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;
using testing::area_record;
using testing::EditorFixture;
using testing::room_at;
using view::MapItem;
namespace im = inspector::inspector_message;
namespace vm = view::editor_message;

const AreaId kTown = testing::area_id(1);

// "Town": rooms 1 and 2, room 1 selected.
struct TownFixture : EditorFixture {
    TownFixture()
        : EditorFixture(
              {area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})}) {
        finish(show(kTown));
        select({MapItem::room(1)});
    }
    /// The orders the update's edit tasks hand over, without running them.
    static std::vector<commands::RunOrder> orders(const Update& update) {
        return tarvex_toolkit::task::sent_items<EditRunner, commands::RunOrder>(
            update.task.actions());
    }
    /// Another writer makes room `number` under the editor.
    void made_elsewhere(std::int32_t number) {
        map::RoomUpdate patch;
        patch.title = "Theirs";
        ASSERT_EQ(
            tarvex_maps::mapper::mapper_create_rooms(mapper(), kTown, {{number, patch}}).outcome,
            tarvex_maps::mapper::RoomsCreation::Created);
    }
};

constexpr std::string_view kListSharedMaps = "map editor: list shared maps";

bool lists_shared_maps(const Update& update) {
    const std::vector<std::string> names = update.task.names();
    return std::ranges::find(names, kListSharedMaps) != names.end();
}

// The fixture's account cell says signed out throughout: only the account the application
// told the window of counts at the beat.
TEST(MapEditorTick, TheSharedMapsAreListedWhenTheWindowsAccountIsSignedIn) {
    for (const bool signed_in : {false, true}) {
        SCOPED_TRACE(signed_in);
        EditorFixture f;
        tarvex_cloud::account::records::CloudAccountSnapshot account;
        account.signed_in = signed_in;
        f.state.account =
            std::make_shared<const tarvex_cloud::account::records::CloudAccountSnapshot>(account);
        const Update beat = f.send(Tick{});
        EXPECT_EQ(lists_shared_maps(beat), signed_in);
    }
}

// The update records the edit and hands its run over as a task; the map changes only when the
// task runs, and the next keystroke still folds into the same undo step.
TEST(MapEditorEdits, AnEditIsATaskThatRunsBeforeTheNextMessage) {
    TownFixture f;
    const Update typed = map_editor_update(
        f.state, Inspector{im::RoomFieldChanged{inspector::RoomField::Title, "Hall"}});
    EXPECT_EQ(typed.task.name(), kRunEditTask);
    EXPECT_EQ(f.room(kTown, 1)->title(), "Gate") << "the update wrote the map";
    const std::vector<commands::RunOrder> orders = TownFixture::orders(typed);
    ASSERT_EQ(orders.size(), 1U);
    EXPECT_EQ(orders.front().start, commands::RunStart::Record);
    EXPECT_EQ(orders.front().command_id, f.state.history.undo.back().command_id);
    EXPECT_TRUE(commands::edit_history_can_undo(f.state.history));

    (void)f.answered(typed);
    EXPECT_EQ(f.room(kTown, 1)->title(), "Hall");
    f.finish(f.send(Inspector{im::RoomFieldChanged{inspector::RoomField::Title, "Halls"}}));
    EXPECT_EQ(f.room(kTown, 1)->title(), "Halls");
    EXPECT_EQ(f.state.history.undo.size(), 1U) << "typing is one undo step";
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room(kTown, 1)->title(), "Gate");
}

// A room another writer made between the update and the run: the run is refused, nothing of
// the editor's is written, and the editor says so and is as before the edit.
TEST(MapEditorEdits, ARefusedRunIsTakenBackAndShownInTheEditor) {
    TownFixture f;
    f.state.view->tool = view::MapTool::AddRoom;
    const Update placed =
        map_editor_update(f.state, map_canvas_message(vm::PlaceRoom{{5, 5}, false}));
    ASSERT_EQ(TownFixture::orders(placed).size(), 1U);
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(3)}));
    EXPECT_FALSE(commands::edit_history_can_undo(f.state.history))
        << "an edit that may be refused is undone before its answer";
    f.made_elsewhere(3);

    f.finish(f.answered(placed));
    EXPECT_EQ(f.room(kTown, 3)->title(), "Theirs");
    EXPECT_TRUE(f.state.history.undo.empty());
    EXPECT_EQ(f.state.view->selection, (view::Selection{MapItem::room(1)}));
    const std::string said = "Room 3 was made meanwhile by another writer; nothing changed.";
    ASSERT_TRUE(f.state.write_refused.has_value());
    EXPECT_EQ(f.state.write_refused->text, said);
    EXPECT_THAT(tarvex_toolkit::element::texts(
                    map_editor_view(f.state, tarvex_ui::testing::default_looks())),
                ::testing::Contains(said));
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    (void)f.send(Tick{start});
    (void)f.send(Tick{start + std::chrono::seconds(5)});
    EXPECT_FALSE(f.state.write_refused.has_value()) << "the notice goes like the copy notice";
}

// The undo of a deletion makes the room again: refused, the step stays to be undone.
TEST(MapEditorEdits, ARefusedUndoStaysOnTheUndoList) {
    TownFixture f;
    f.select({MapItem::room(2)});
    f.finish(f.key(canvas_action::DeleteSelection{}));
    ASSERT_EQ(f.room_numbers(kTown), (std::vector<std::int32_t>{1}));
    const Update undo = map_editor_update(f.state, Shortcut{f.window, canvas_action::Undo{}});
    ASSERT_EQ(TownFixture::orders(undo).size(), 1U);
    EXPECT_TRUE(f.key(canvas_action::Redo{}).task.is_none()) << "redo ran before the answer";
    f.made_elsewhere(2);

    f.finish(f.answered(undo));
    EXPECT_EQ(f.room(kTown, 2)->title(), "Theirs");
    EXPECT_EQ(f.state.history.undo.size(), 1U);
    EXPECT_TRUE(f.state.history.redo.empty());
    EXPECT_TRUE(commands::edit_history_can_undo(f.state.history));
    EXPECT_TRUE(f.state.write_refused.has_value());
}

// "Town" (rooms 1 and 2) under `name`, as the mapper's announcement `serial` would bring it.
tarvex_maps::mapper::PublishedSnapshot town_published(std::uint64_t serial, std::string name) {
    namespace model = tarvex_maps::model;
    auto index = std::make_shared<const model::AreaIndex>(model::area_index_build(
        area_record(kTown, std::move(name), {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})));
    const model::MapperSnapshot empty = model::snapshot_build(
        {}, model::empty_area_set(), model::empty_area_set(), model::empty_area_set());
    return {.snapshot = std::make_shared<const model::MapperSnapshot>(
                model::mapper_commit(empty, kTown, std::move(index))),
            .serial = serial,
            .stores = nullptr};
}

// An editor with no mapper at all, on a snapshot of "Town" with room 1 selected: the update
// alone.
State town_without_mapper() {
    State state = make_state({.id = tarvex_toolkit::window::WindowId{3},
                              .cloud = tarvex_ui::testing::cloud_handle(false)});
    (void)map_editor_update(state, SnapshotPublished{town_published(1, "Town")});
    view::map_view_set_area(*state.view, kTown);
    state.view->selection.insert(MapItem::room(1));
    return state;
}

TEST(MapEditorSnapshot, TheUpdateBuildsTheEditFromTheSnapshotItHolds) {
    State state = town_without_mapper();
    const Update nudged = map_editor_update(state, Shortcut{state.id, canvas_action::Nudge{1, 0}});
    const std::vector<commands::RunOrder> orders = TownFixture::orders(nudged);
    ASSERT_EQ(orders.size(), 1U);
    std::optional<float> moved_to;
    for (const commands::EditOp& op : orders.front().ops) {
        const auto* write = std::get_if<commands::edit_op::UpdateRooms>(&op);
        if (write == nullptr) continue;
        for (const commands::RoomPatch& patch : write->rooms) {
            if (patch.room_number == 1) moved_to = patch.update.x;
        }
    }
    EXPECT_EQ(moved_to, 1.0F) << "room 1 at x 0 nudged one unit right";
    EXPECT_TRUE(commands::edit_history_can_undo(state.history));
}

// Announcements come late and out of step with the runs' answers: the newest one shows.
TEST(MapEditorSnapshot, AnAnnouncementShowsUnlessTheEditorHoldsANewerOne) {
    State state = town_without_mapper();
    EXPECT_EQ(Window::title(state), "tarvex map editor - Town");
    (void)map_editor_update(state, SnapshotPublished{town_published(4, "Old Town")});
    EXPECT_EQ(Window::title(state), "tarvex map editor - Old Town");
    (void)map_editor_update(state, SnapshotPublished{town_published(3, "Stale")});
    EXPECT_EQ(Window::title(state), "tarvex map editor - Old Town");

    // A run's answer holds the maps after it, newer than any announcement before it.
    state.view->tool = view::MapTool::AddRoom;
    const Update placed =
        map_editor_update(state, map_canvas_message(vm::PlaceRoom{{5, 5}, false}));
    const std::vector<commands::RunOrder> orders = TownFixture::orders(placed);
    ASSERT_EQ(orders.size(), 1U);
    commands::EditRan ran{.outcome = {.start = orders.front().start,
                                      .command_id = orders.front().command_id,
                                      .run = {},
                                      .pending_creations = 0},
                          .after = town_published(6, "New Town")};
    (void)map_editor_update(state, Canvas{canvas::RunAnswered{.ran = std::move(ran)}});
    EXPECT_EQ(Window::title(state), "tarvex map editor - New Town");
    (void)map_editor_update(state, SnapshotPublished{town_published(5, "Stale")});
    EXPECT_EQ(Window::title(state), "tarvex map editor - New Town");
}

// The run found room 3 made by another writer: without any mapper, the answer alone takes the
// edit back and the editor says why.
TEST(MapEditorSnapshot, ARefusedRunsAnswerShowsItsNoticeInTheEditor) {
    State state = town_without_mapper();
    state.view->tool = view::MapTool::AddRoom;
    const Update placed =
        map_editor_update(state, map_canvas_message(vm::PlaceRoom{{5, 5}, false}));
    const std::vector<commands::RunOrder> orders = TownFixture::orders(placed);
    ASSERT_EQ(orders.size(), 1U);
    tarvex_maps::mapper::CreatedRooms refused{
        .outcome = tarvex_maps::mapper::RoomsCreation::NumberTaken, .taken = 3};
    commands::EditRan ran{.outcome = {.start = orders.front().start,
                                      .command_id = orders.front().command_id,
                                      .run = {.creations = {}, .marks = {}, .refused = refused},
                                      .pending_creations = 0},
                          .after = town_published(2, "Town")};
    (void)map_editor_update(state, Canvas{canvas::RunAnswered{.ran = std::move(ran)}});
    EXPECT_TRUE(state.history.undo.empty());
    EXPECT_EQ(state.view->selection, (view::Selection{MapItem::room(1)}));
    EXPECT_THAT(
        tarvex_toolkit::element::texts(map_editor_view(state, tarvex_ui::testing::default_looks())),
        ::testing::Contains("Room 3 was made meanwhile by another writer; nothing changed."));
}

// The title or folder header the row of `area` is listed under (empty under none); none when
// it is not listed.
std::optional<std::string> group_of(const State& state, const AreaId& area) {
    using Kind = area_list::AreaListRow::Kind;
    std::string title;
    const auto listed = area_list::area_list_rows(state);
    for (const area_list::AreaListRow& row : listed->rows) {
        if (row.kind == Kind::Title || row.kind == Kind::Folder) title = row.text;
        const bool map_row = row.kind == Kind::Area || row.kind == Kind::OpenArea;
        if (map_row && row.entry.id == area) return title;
    }
    return std::nullopt;
}

// A session map the sync moved into the cloud, with no mapper to ask: the list and the
// toolbar follow the stores each announcement brings.
TEST(MapEditorSnapshot, AMapMovedFromTheSessionToTheCloudStoreShowsAsACloudMap) {
    State state = town_without_mapper();
    const auto snapshot = town_published(1, "Town").snapshot;
    const auto stores = [](std::set<AreaId> session, std::set<AreaId> cloud) {
        return std::make_shared<const tarvex_maps::mapper::MapStores>(
            tarvex_maps::mapper::MapStores{.cloud_areas = std::move(cloud),
                                           .cloud_atlases = {},
                                           .session_areas = std::move(session)});
    };
    const auto share_shown = [&state] {
        return static_cast<bool>(tarvex_toolkit::element::find_by_id(
            map_editor_toolbar_view(state, tarvex_ui::testing::editor_look()),
            "map-editor-toolbar-share"));
    };
    (void)map_editor_update(
        state,
        SnapshotPublished{{.snapshot = snapshot, .serial = 2, .stores = stores({kTown}, {})}});
    EXPECT_EQ(group_of(state, kTown), "Session maps");
    EXPECT_FALSE(share_shown());

    // The same snapshot: only the store changed.
    (void)map_editor_update(
        state,
        SnapshotPublished{{.snapshot = snapshot, .serial = 3, .stores = stores({}, {kTown})}});
    const std::optional<std::string> moved = group_of(state, kTown);
    ASSERT_TRUE(moved.has_value()) << "listed among the user's own maps";
    EXPECT_NE(*moved, "Session maps");
    EXPECT_TRUE(share_shown()) << "a cloud map of the user's may be shared";
}

// The secrets list's marks come back with the maps after them, which the editor and its canvas
// show from then on.
TEST(MapEditorSnapshot, TheSecretsListsAnswerBringsTheMapsAfterItsMarks) {
    State state = town_without_mapper();
    tarvex_maps::mapper::PublishedSnapshot after = town_published(2, "Marked Town");
    const auto marked = after.snapshot;
    (void)map_editor_update(state, Secrets{secrets::SecretMarksWritten{std::move(after)}});
    EXPECT_EQ(Window::title(state), "tarvex map editor - Marked Town");
    EXPECT_EQ(state.published.snapshot, marked);
    EXPECT_EQ(state.view->snapshot, marked) << "the canvas draws what the editor holds";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::update_test
