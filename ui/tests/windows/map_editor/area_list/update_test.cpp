/*
 * Drives the area list's messages through the editor's update and checks the state, the tasks and
 * the requests to the application that result. A write takes two steps: the update returns a task,
 * and the task's answer brings the changed maps, or the reason for a refusal, back into the state.
 * Tests that only want the outcome use `f.send`; those that look or interfere between the steps
 * call `map_editor_update` and then `f.answered`. Folder and area listings arrive as messages too,
 * and their generation decides whether they replace what is shown.
 */
#include "windows/map_editor/area_list/update.hpp"

#include "element/inspect.hpp"
#include "storage/local_backend.hpp"
#include "support/looks.hpp"
#include "task/send.hpp"
#include "windows/map_editor/area_list/first_listings.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/area_list/tasks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list_update_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::room_at;
namespace map = tarvex_cloud::map;
namespace map_keys = tarvex_records::map_keys;

const AreaId kAttic = testing::area_id(1);
const AreaId kCellar = testing::area_id(2);
const AreaId kTheirs = testing::area_id(3);
const AreaId kLent = testing::area_id(4);

// Four maps covering the rights the list tells apart: Attic and Cellar are the user's own, Theirs
// belongs to another but is administered by the user, and Lent may only be edited. Attic has two
// rooms and the others one, so a room count of 2 can only be Attic's.
struct AreasFixture : EditorFixture {
    AreasFixture()
        : EditorFixture({area_record(kAttic, "Attic", {room_at(1, 0, 0), room_at(2, 1, 0)}),
                         area_record(kCellar, "Cellar", {room_at(1, 0, 0)})}) {
        map::AreaWithDetails theirs = area_record(kTheirs, "Theirs", {room_at(1, 0, 0)});
        // `can_admin` is the flag that opens rename and delete here; reshare, copy and secrets
        // stay off, so the tests show that those rights are not needed for either.
        theirs.area.access = map::AreaAccess{.is_owner = false,
                                             .can_edit = true,
                                             .can_reshare = false,
                                             .can_copy = false,
                                             .can_admin = true,
                                             .include_secrets = false};
        put(std::move(theirs));
        map::AreaWithDetails lent = area_record(kLent, "Lent", {room_at(1, 0, 0)});
        lent.area.access = map::AreaAccess{.is_owner = false, .can_edit = true};
        put(std::move(lent));
    }
};

TEST(MapEditorAreaListUpdate, ARenameTakesTheTrimmedTextOfAnOwnOrAdministeredMap) {
    struct Case {
        const char* typed;
        const char* name_after;
    };
    // The typed text is trimmed before it is judged: "  Loft " is stored as "Loft", while three
    // blanks trim to nothing and count like an empty input, which keeps "Attic".
    constexpr Case kCases[] = {{"  Loft ", "Loft"}, {"   ", "Attic"}, {"", "Attic"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        // A new fixture for each case, because the first one really renames the map and the next
        // expects to start from "Attic" again.
        AreasFixture f;
        (void)f.send(area_list::StartRenameArea{kAttic});
        ASSERT_TRUE(f.state.area_list.rename.has_value());
        EXPECT_EQ(f.state.area_list.rename->text, "Attic") << "starts from the current name";
        (void)f.send(area_list::RenameAreaInputChanged{c.typed});
        (void)f.send(area_list::CommitRenameArea{});
        EXPECT_FALSE(f.state.area_list.rename.has_value()) << "the rename ends either way";
        EXPECT_EQ(f.area(kAttic).name, c.name_after);
    }
    AreasFixture f;
    (void)f.send(area_list::StartRenameArea{kLent});
    EXPECT_FALSE(f.state.area_list.rename.has_value()) << "another's map, edited only";
    (void)f.send(area_list::RenameAreaInputChanged{"dropped"});
    // Typed text without a rename under way is dropped; it must not open one, or a map the user
    // may not rename could get there through the input message.
    EXPECT_FALSE(f.state.area_list.rename.has_value());

    (void)f.send(area_list::StartRenameArea{kTheirs});
    ASSERT_TRUE(f.state.area_list.rename.has_value()) << "an admin renames as the owner does";
    (void)f.send(area_list::RenameAreaInputChanged{"Ours"});
    (void)f.send(area_list::CommitRenameArea{});
    // The same three messages as for an own map, so the refusal of Lent above comes from its
    // rights and not from its being someone else's.
    EXPECT_EQ(f.area(kTheirs).name, "Ours");
}

TEST(MapEditorAreaListUpdate, DeletingAsksFirstThenShowsTheDefaultMap) {
    AreasFixture f;
    (void)f.show(kAttic);
    (void)f.send(area_list::RequestDeleteArea{kLent});
    EXPECT_FALSE(f.state.dialog.has_value()) << "only own and administered maps are deleted";
    (void)f.send(area_list::RequestDeleteArea{kTheirs});
    ASSERT_TRUE(f.state.dialog.has_value());
    (void)f.send(area_list::ConfirmDeleteArea{});
    EXPECT_FALSE(f.mapper().snapshot()->areas.contains(kTheirs)) << "as its admin";
    (void)f.send(area_list::RequestDeleteArea{kAttic});
    ASSERT_TRUE(f.state.dialog.has_value());
    // The dialog holds what it shows, the name and the room count, taken when the question was
    // asked. The assertion above has to come first, since the optional is dereferenced here.
    const auto& asked = std::get<dialogs::DeleteAreaDialog>(*f.state.dialog);
    EXPECT_EQ(asked.area_name, "Attic");
    EXPECT_EQ(asked.room_count, 2U);

    (void)f.send(dialogs::CloseDialog{});
    (void)f.send(area_list::ConfirmDeleteArea{});
    // The confirmation carries no map id; it acts on the open dialog. Once that is closed a late
    // or repeated confirmation finds nothing to delete, and Attic stays.
    EXPECT_TRUE(f.mapper().snapshot()->areas.contains(kAttic)) << "cancelled: nothing to confirm";

    (void)f.send(area_list::RequestDeleteArea{kAttic});
    (void)f.send(area_list::ConfirmDeleteArea{});
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_FALSE(f.mapper().snapshot()->areas.contains(kAttic));
    // Attic was the map on view, so the view must move to one that still exists. Cellar and Lent
    // are left by now, and Cellar is chosen.
    EXPECT_EQ(f.state.view->area, kCellar);
    // The undo history must not keep steps for a map that is gone.
    EXPECT_TRUE(f.state.history.undo.empty());
}

// The writes `update` hands to the mapper, without making them.
std::vector<area_list::AreaWrite> writes(const Update& update) {
    // Picks the `AreaWrite` items sent to the `AreaWriter` out of the task's actions. Nothing is
    // run, so a test can count the writes and still find the maps unchanged.
    return tarvex_toolkit::task::sent_items<area_list::AreaWriter, area_list::AreaWrite>(
        update.task.actions());
}

// Each write of the list is a task: the update alone leaves the maps as they were, the
// task's answer brings the maps after it without the mapper's announcement.
TEST(MapEditorAreaListUpdate, EachWriteOfTheListIsATaskAnsweredWithTheMapsAfterIt) {
    struct Case {
        const char* name;
        // What the user did, last the message that writes.
        std::function<Message(AreasFixture&)> ask;
        // Asked three times per case: of the mapper before the task runs, of the mapper after it,
        // and of the snapshot the window holds. It must therefore be false at the start and depend
        // on nothing but the maps given to it.
        std::function<bool(const tarvex_maps::model::MapperSnapshot&)> written;
    };
    const std::vector<Case> cases{
        {"switch off", [](AreasFixture&) { return Message(area_list::ToggleAreaActive{kAttic}); },
         [](const auto& maps) { return maps.disabled_areas->contains(kAttic); }},
        {"rename",
         [](AreasFixture& f) {
             (void)f.send(area_list::StartRenameArea{kAttic});
             (void)f.send(area_list::RenameAreaInputChanged{"Loft"});
             return Message(area_list::CommitRenameArea{});
         },
         [](const auto& maps) { return (*maps.areas.get(kAttic))->name == "Loft"; }},
        {"delete",
         [](AreasFixture& f) {
             (void)f.send(area_list::RequestDeleteArea{kCellar});
             return Message(area_list::ConfirmDeleteArea{});
         },
         [](const auto& maps) { return !maps.areas.contains(kCellar); }},
        {"move",
         [](AreasFixture& f) {
             // The folder is made straight in the store's directory, not through the editor, so
             // that the move has a real target with an id the store gave out.
             auto made = testing::await_on_mapper(
                 tarvex_maps::storage::LocalBackend(f.store_dir()).create_atlas("Caves"));
             EXPECT_TRUE(made.has_value());
             return Message(area_list::MoveArea{made->id, kAttic});
         },
         [](const auto& maps) { return (*maps.areas.get(kAttic))->atlas_id.has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreasFixture f;
        // Runs on its own line before the update because `ask` may itself send messages, such as
        // opening the rename or the delete dialog, and the update has to see the state those leave
        // behind.
        Message message = c.ask(f);
        // Calls the update directly instead of `f.send`, so that its task is still unrun when the
        // next checks look at it.
        const Update asked = map_editor_update(f.state, std::move(message));
        EXPECT_EQ(asked.task.name(), area_list::kWriteAreasTask);
        EXPECT_EQ(writes(asked).size(), 1U);
        EXPECT_FALSE(c.written(*f.mapper().snapshot())) << "the update wrote the maps";

        (void)f.answered(asked);
        EXPECT_TRUE(c.written(*f.mapper().snapshot()));
        // The window's own snapshot is checked apart from the mapper's: if the answer did not
        // carry the maps, the first check would pass and the list would still show the old ones.
        EXPECT_TRUE(c.written(*f.state.published.snapshot)) << "the answer brings the maps";
    }
}

// The switch reads the maps the window holds: each answer, handled before the next message,
// tells it what the last switch did, and the application hears the maps switched off.
TEST(MapEditorAreaListUpdate, TheNextSwitchSeesTheAnswerOfTheLast) {
    AreasFixture f;
    std::vector<std::set<AreaId>> heard;
    for (int press = 0; press < 3; ++press) {
        // Each press is answered before the next one is made. The toggle turns round what the
        // window's maps say, so a second press on stale maps would switch Attic off again instead
        // of on.
        const Update toggled =
            f.answered(map_editor_update(f.state, area_list::ToggleAreaActive{kAttic}));
        ASSERT_TRUE(toggled.request.has_value());
        heard.push_back(std::get<request::SetDisabledAreas>(*toggled.request).areas);
    }
    // Each request carries the whole set of maps switched off, not the change: Attic is off after
    // the first press, the set is empty after the second, and Attic is back after the third.
    EXPECT_THAT(
        heard, ElementsAre(std::set<AreaId>{kAttic}, std::set<AreaId>{}, std::set<AreaId>{kAttic}));
    EXPECT_TRUE(f.mapper().snapshot()->disabled_areas->contains(kAttic));
}

// The maps changed between the update and its write: the write is not made, and the editor
// says why as it does for a refused edit.
TEST(MapEditorAreaListUpdate, AWriteTheMapsNoLongerAllowShowsItsRefusal) {
    struct Case {
        const char* name;
        // Runs after the update has allowed the rename and before its task writes, so the refusal
        // can only come from a second check made at the time of the write.
        std::function<void(AreasFixture&)> meanwhile;
        std::string said;
    };
    const std::vector<Case> cases{
        {"deleted elsewhere",
         [](AreasFixture& f) { tarvex_maps::mapper::mapper_delete_area(f.mapper(), kTheirs); },
         "\u201cTheirs\u201d was deleted meanwhile; nothing changed."},
        {"admin taken away",
         [](AreasFixture& f) {
             // Puts a record with the same id and name in place of the old one, now without
             // `can_admin`. Editing is still allowed, which shows that a rename needs more than
             // that.
             map::AreaWithDetails theirs = area_record(kTheirs, "Theirs", {room_at(1, 0, 0)});
             theirs.area.access = map::AreaAccess{.is_owner = false, .can_edit = true};
             f.put(std::move(theirs));
         },
         "\u201cTheirs\u201d is no longer yours to rename; nothing changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreasFixture f;
        (void)f.send(area_list::StartRenameArea{kTheirs});
        (void)f.send(area_list::RenameAreaInputChanged{"Ours"});
        const Update asked = map_editor_update(f.state, area_list::CommitRenameArea{});
        ASSERT_EQ(writes(asked).size(), 1U);
        c.meanwhile(f);

        (void)f.answered(asked);
        const auto* theirs = f.mapper().snapshot()->areas.get(kTheirs);
        // The lookup gives null in the case where the map was deleted and a map still called
        // "Theirs" in the other; "Ours" in either would mean the write went through.
        EXPECT_TRUE(theirs == nullptr || (*theirs)->name == "Theirs") << "nothing was written";
        ASSERT_TRUE(f.state.write_refused.has_value());
        EXPECT_EQ(f.state.write_refused->text, c.said);
        // The refusal has to reach the user as well as the state, so the rendered view is searched
        // for the same sentence.
        EXPECT_THAT(tarvex_toolkit::element::texts(
                        map_editor_view(f.state, tarvex_ui::testing::default_looks())),
                    ::testing::Contains(c.said));
    }
}

TEST(MapEditorAreaListUpdate, TheTickListsTheStoresFoldersAndMarksNewOnesSeen) {
    AreasFixture f;
    auto made = testing::await_on_mapper(
        tarvex_maps::storage::LocalBackend(f.store_dir()).create_atlas("Caves"));
    ASSERT_TRUE(made.has_value());
    const Update ticked = f.send(Tick{});
    // One tick starts exactly one task here, the folder listing; the answer is fed in by hand
    // below to get at the update it causes.
    ASSERT_THAT(ticked.task.names(), ElementsAre("map editor: list folders"));
    Update answered;
    // Hands the task's message back to the editor and keeps the resulting update, since the
    // request to mark the folder as seen comes with the answer and not with the tick.
    ticked.task.run_now([&](Message message) { answered = f.send(std::move(message)); });
    ASSERT_EQ(f.state.area_list.folders.size(), 1U);
    EXPECT_EQ(f.state.area_list.folders[0].name, "Caves");
    ASSERT_TRUE(answered.request.has_value());
    const auto& changes = std::get<request::ChangeMapScopes>(*answered.request).changes;
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(std::get<map_keys::MarkAtlasSeen>(changes[0]).atlas_id, made->id);

    // Seen already: nothing to ask.
    f.state.map_scopes.seen_atlases.insert(made->id);
    EXPECT_FALSE(f.send(area_list::AtlasListLoaded{.folders = f.state.area_list.folders}).request);
}

TEST(MapEditorAreaListUpdate, AFailedFolderListingKeepsTheLastUnlessSignedOut) {
    AreasFixture f;
    map::AtlasListItem caves;
    caves.name = "Caves";
    f.state.area_list.folders = {caves};
    (void)tarvex_ui::testing::take_log_lines();
    (void)f.send(area_list::AtlasListLoaded{.folders = std::nullopt, .error = "timed out"});
    EXPECT_EQ(f.state.area_list.folders.size(), 1U);
    // The log was emptied before the message was sent, so the warning must be the only line this
    // failure writes.
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::windows::map_editor::area_list: map editor: atlas "
                            "list fetch failed: timed out"));
    (void)f.send(
        area_list::AtlasListLoaded{.folders = std::nullopt, .error = "no", .signed_out = true});
    // Being signed out is not handled as a failed fetch: the folders are cleared and nothing is
    // logged, although this answer carries an error text too.
    EXPECT_TRUE(f.state.area_list.folders.empty());
    EXPECT_TRUE(tarvex_ui::testing::take_log_lines().empty());
}

TEST(MapEditorAreaListUpdate, AListingOlderThanTheOneShownIsDropped) {
    AreasFixture f;
    map::AtlasListItem caves;
    caves.name = "Caves";
    map::AtlasListItem vault;
    vault.name = "Vault";
    (void)f.send(area_list::AtlasListLoaded{.folders = std::vector{caves}, .generation = 3});
    (void)f.send(area_list::AtlasListLoaded{.folders = std::vector{vault}, .generation = 2});
    // After generation 3 an answer of generation 2 is dropped, while another of generation 3
    // replaces the first: only strictly older listings are refused.
    ASSERT_EQ(f.state.area_list.folders.size(), 1U);
    EXPECT_EQ(f.state.area_list.folders[0].name, "Caves") << "a late answer of an older tick";
    (void)f.send(area_list::AtlasListLoaded{.folders = std::vector{vault}, .generation = 3});
    EXPECT_EQ(f.state.area_list.folders[0].name, "Vault") << "the same tick's answer counts";

    // The received grants come with the area list: a revoke seen by a later fetch stays.
    tarvex_cloud::shares::records::ShareGrantRow granted;
    granted.grant.area_id = kTheirs;
    granted.grant.grantor_nickname = "olga";
    // No areas are needed for this part; the numbers 5, 4 and 6 below are the generations. The
    // grant in listing 4 is dropped because listing 5, which has none, was already taken, and the
    // same grant counts once it comes with 6.
    const std::vector<map::Area> areas;
    (void)f.send(area_list::AreaListLoaded{
        std::vector<tarvex_cloud::shares::records::ShareGrantRow>{}, areas, 5});
    (void)f.send(area_list::AreaListLoaded{std::vector{granted}, areas, 4});
    ASSERT_TRUE(f.state.received_shares);
    EXPECT_TRUE(f.state.received_shares->by_area.empty());
    (void)f.send(area_list::AreaListLoaded{std::vector{granted}, areas, 6});
    EXPECT_TRUE(f.state.received_shares->by_area.contains(kTheirs));
}

// The folder rows' names and the maps under each, as the list shows them.
std::vector<std::string> shown_rows(const State& state) {
    std::vector<std::string> shown;
    const auto rows = area_list::area_list_rows(state);
    for (const area_list::AreaListRow& row : rows->rows) {
        // The open map has a row kind of its own and must be counted with the others, or it would
        // be missing from the result. Titles, headings and rename inputs are left out; a map
        // inside a folder is indented by two blanks.
        const bool map = row.kind == area_list::AreaListRow::Kind::Area ||
                         row.kind == area_list::AreaListRow::Kind::OpenArea;
        if (row.kind == area_list::AreaListRow::Kind::Folder) shown.push_back(row.text);
        if (map) shown.push_back((row.in_folder ? "  " : "") + row.entry.name);
    }
    return shown;
}

TEST(MapEditorAreaListUpdate, TheFirstRowsWaitForTheFolderAndAreaListingsInEitherOrder) {
    const AtlasId castles = testing::area_id(9);
    map::AtlasListItem folder;
    folder.id = castles;
    folder.name = "Castles";
    const auto folders = [&] {
        return area_list::AtlasListLoaded{.folders = std::vector{folder},
                                          .cloud_atlas_ids = {castles}};
    };
    const auto areas = [] {
        return area_list::AreaListLoaded{
            std::vector<tarvex_cloud::shares::records::ShareGrantRow>{}, std::vector<map::Area>{},
            0};
    };
    struct Case {
        const char* name;
        bool folders_first;
    };
    // Both orders run through the same checks, so neither listing may be treated as the one that
    // ends the wait.
    for (const Case& c : {Case{"folders first", true}, Case{"areas first", false}}) {
        SCOPED_TRACE(c.name);
        map::AreaWithDetails keep = area_record(kAttic, "Attic", {room_at(1, 0, 0)});
        keep.area.atlas_id = castles;
        EditorFixture f({keep, area_record(kCellar, "Cellar", {room_at(1, 0, 0)})});
        // From here the list holds its rows back. Without the wait the first listing would already
        // show rows, which the second would then regroup under the user's eyes.
        area_list::await_first_listings(f.state, true);
        Update first = c.folders_first ? f.send(folders()) : f.send(areas());
        EXPECT_THAT(shown_rows(f.state), ::testing::IsEmpty()) << "one listing is not the picture";
        // The request to mark folders as seen waits as well, so with the folders first it must
        // come only with the second listing.
        EXPECT_FALSE(first.request);
        const Update both = c.folders_first ? f.send(areas()) : f.send(folders());
        EXPECT_THAT(shown_rows(f.state),
                    ElementsAre("Castles", "  Attic", "Loose maps", "  Cellar"));
        ASSERT_TRUE(both.request) << "the new folder is marked seen";
        EXPECT_EQ(std::get<request::ChangeMapScopes>(*both.request).changes.size(), 1U);

        // Later listings are taken as they come.
        (void)f.send(area_list::AtlasListLoaded{.folders = std::vector<map::AtlasListItem>{},
                                                .generation = 1});
        // The empty listing takes Castles away. Attic still carries that folder's id, but with no
        // folders known both maps stand unindented and without the "Loose maps" header.
        EXPECT_THAT(shown_rows(f.state), ElementsAre("Attic", "Cellar"));
    }

    // Signed out the first tick lists the folders alone, and they are the whole wait.
    EditorFixture f({area_record(kCellar, "Cellar", {room_at(1, 0, 0)})});
    const Update ticked = f.send(Tick{});
    EXPECT_THAT(shown_rows(f.state), ::testing::IsEmpty());
    // Only the tick's own task is answered here; no area listing follows, and the rows must appear
    // all the same.
    ticked.task.run_now([&](Message message) { (void)f.send(std::move(message)); });
    EXPECT_THAT(shown_rows(f.state), ElementsAre("Cellar"));
}

TEST(MapEditorAreaListUpdate, GroupsToggleAndTheServerLayoutIsRemembered) {
    AreasFixture f;
    // The loose maps have no folder id, so the kind alone makes up the key under which the
    // collapsed state is kept.
    const area_list::AreaListSectionKey loose{.kind = area_list::AreaListSectionKey::Kind::Loose};
    (void)f.send(area_list::ToggleGroup{loose});
    EXPECT_TRUE(f.state.area_list.collapsed.contains(loose));
    (void)f.send(area_list::ToggleGroup{loose});
    EXPECT_FALSE(f.state.area_list.collapsed.contains(loose));
    (void)f.send(area_list::SetShowAllAtlases{area_list::SetShowAllAtlases::Shown::All});
    EXPECT_TRUE(f.state.area_list.show_all_atlases);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::area_list_update_test
