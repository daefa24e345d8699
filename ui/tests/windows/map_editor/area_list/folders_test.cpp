/*
 * Sends the map editor its new-map and folder messages and checks the dialogs, the folder list,
 * the maps and the requests that result. send puts one message through the editor and returns an
 * Update with a task and perhaps a request. answer runs that task and hands back its one message
 * without sending it, so a test can look at the state, or change it, between the work and its
 * reply. Each test makes its own fixture, because the steps within a test build on one another.
 */
#include "windows/map_editor/area_list/folders.hpp"

#include "support/log_lines.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list_folders_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::room_at;
namespace map = tarvex_cloud::map;
namespace map_keys = tarvex_records::map_keys;

const AreaId kAttic = testing::area_id(1);
const AreaId kTheirs = testing::area_id(3);

struct FoldersFixture : EditorFixture {
    FoldersFixture() : EditorFixture({area_record(kAttic, "Attic", {room_at(1, 0, 0)})}) {
        map::AreaWithDetails theirs = area_record(kTheirs, "Theirs", {room_at(1, 0, 0)});
        // Someone else's map with edit and admin rights. When moving it is refused later on,
        // missing edit rights can't be the reason.
        theirs.area.access = map::AreaAccess{.is_owner = false,
                                             .can_edit = true,
                                             .can_reshare = false,
                                             .can_copy = false,
                                             .can_admin = true,
                                             .include_secrets = false};
        put(std::move(theirs));
    }

    // The one message the update's task answers, run here.
    Message answer(const Update& update) {
        std::vector<Message> answers;
        // Runs the task on the spot and collects what it sends. Any count but one is reported as a
        // failure.
        update.task.run_now([&](Message message) { answers.push_back(std::move(message)); });
        EXPECT_EQ(answers.size(), 1U);
        // A value has to be returned even when nothing was sent, and front() on an empty vector is
        // undefined, so CloseDialog fills the gap.
        return answers.empty() ? Message(dialogs::CloseDialog{}) : std::move(answers.front());
    }

    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& folder : state.area_list.folders)
            names.push_back(folder.name);
        return names;
    }
};

map::AtlasListItem listed(std::uint8_t id, std::string name) {
    map::AtlasListItem item;
    item.id = testing::area_id(id);
    item.name = std::move(name);
    return item;
}

TEST(MapEditorFolders, ANewMapTakesItsTrimmedNameIsTiedToTheServerAndShown) {
    FoldersFixture f;
    (void)f.send(area_list::OpenNewArea{});
    (void)f.send(area_list::NewAreaNameChanged{"   "});
    EXPECT_TRUE(f.send(area_list::CreateArea{}).task.is_none()) << "a blank name makes nothing";

    (void)f.send(area_list::NewAreaNameChanged{"  Vault "});
    const Update creating = f.send(area_list::CreateArea{});
    // The dialog can't close yet: the storage may still refuse, and its error is shown there.
    EXPECT_TRUE(std::holds_alternative<dialogs::NewAreaDialog>(*f.state.dialog))
        << "the dialog waits for the storage";
    Message created = f.answer(creating);
    // The new id is known first from the task's answer. It is copied out now because the message
    // is moved away on the next line.
    const AreaId made = testing::message_of<area_list::AreaCreated>(created).result.value();
    const Update shown = f.send(std::move(created));
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_EQ(f.area(made).name, "Vault");
    EXPECT_FALSE(f.area(made).atlas_id.has_value());
    EXPECT_EQ(f.state.view->area, made);
    // The tie to the server leaves the update as a request, separate from the map that was made.
    ASSERT_TRUE(shown.request.has_value());
    const auto& changes = std::get<request::ChangeMapScopes>(*shown.request).changes;
    ASSERT_EQ(changes.size(), 1U) << "tied once, not again by showing it";
    const auto& tie = std::get<map_keys::SetAreaServer>(changes[0]);
    EXPECT_EQ(tie.area_id, made);
    EXPECT_EQ(tie.server, "ice");
    EXPECT_TRUE(tie.included);
}

TEST(MapEditorFolders, ALateNewMapLeavesAnotherDialogAsTypedAndShowsOnceItCloses) {
    FoldersFixture f;
    (void)f.show(kAttic);
    (void)f.send(area_list::OpenNewArea{});
    (void)f.send(area_list::NewAreaNameChanged{"Vault"});
    // The task is held and not run yet, so the new map is still pending while the folder dialog
    // opens and is typed in.
    const Update creating = f.send(area_list::CreateArea{});
    (void)f.send(area_list::OpenNewAtlas{});
    (void)f.send(area_list::NewAtlasNameChanged{"Half-typed"});
    Message created = f.answer(creating);
    const AreaId made = testing::message_of<area_list::AreaCreated>(created).result.value();
    const Update answered = f.send(std::move(created));
    ASSERT_TRUE(f.state.dialog.has_value());
    EXPECT_EQ(std::get<dialogs::NewFolderDialog>(*f.state.dialog).name, "Half-typed");
    // The new map exists by now, but the switch to it is put off. A Tick under the open dialog
    // leaves the view on Attic; the Tick after the dialog closes moves it to the new map.
    EXPECT_EQ(f.state.view->area, kAttic);
    EXPECT_TRUE(answered.request.has_value()) << "tied to the server all the same";
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, kAttic) << "not under the open dialog";
    (void)f.send(dialogs::CloseDialog{});
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, made);
}

TEST(MapEditorFolders, ARefusalShowsInItsDialogOnlyWhileItIsOpen) {
    FoldersFixture f;
    (void)f.send(area_list::OpenNewArea{});
    (void)f.send(area_list::AreaCreated{std::unexpected(std::string("Database error: full")), {}});
    // A refusal goes by the kind of dialog that is open: AreaCreated writes its error into
    // NewAreaDialog and leaves NewFolderDialog alone.
    EXPECT_EQ(std::get<dialogs::NewAreaDialog>(*f.state.dialog).error, "Database error: full");
    (void)f.send(area_list::OpenNewAtlas{});
    (void)f.send(area_list::AreaCreated{std::unexpected(std::string("late")), {}});
    EXPECT_FALSE(std::get<dialogs::NewFolderDialog>(*f.state.dialog).error)
        << "another dialog's answer is dropped";
    (void)f.send(dialogs::CloseDialog{});
    (void)f.send(area_list::AtlasCreated{std::unexpected(std::string("late"))});
    // With nothing open, a late refusal must not bring a dialog up.
    EXPECT_FALSE(f.state.dialog.has_value());
}

TEST(MapEditorFolders, AFolderIsMadeFilledRenamedAndDeleted) {
    FoldersFixture f;
    (void)f.send(area_list::OpenNewAtlas{});
    // A reference into the open dialog, so it is read before the next message can change or
    // replace that dialog.
    const auto& asked = std::get<dialogs::NewFolderDialog>(*f.state.dialog);
    EXPECT_FALSE(asked.cloud_available);
    (void)f.send(area_list::SetNewAtlasLocal{false});
    EXPECT_TRUE(std::get<dialogs::NewFolderDialog>(*f.state.dialog).save_local)
        << "signed out, the folder stays on this device";
    (void)f.send(area_list::NewAtlasNameChanged{" Caves "});
    Message created = f.answer(f.send(area_list::CreateAtlas{}));
    const AtlasId caves = testing::message_of<area_list::AtlasCreated>(created).result.value();
    // Collapsed by hand before the answer is sent, so that the check below proves that
    // AtlasCreated opens the new folder. Without this line the check would pass either way.
    f.state.area_list.collapsed.insert(area_list::AreaListSectionKey::folder(caves));
    const Update made = f.send(std::move(created));
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_FALSE(
        f.state.area_list.collapsed.contains(area_list::AreaListSectionKey::folder(caves)));
    ASSERT_TRUE(made.request.has_value());
    const auto& tie = std::get<map_keys::SetAtlasServer>(
        std::get<request::ChangeMapScopes>(*made.request).changes.at(0));
    EXPECT_EQ(tie.atlas_id, caves);
    EXPECT_EQ(tie.server, "ice");
    // Carries out the work that came with the answer, which brings the folder into the list.
    f.finish(made);
    EXPECT_THAT(f.folder_names(), ElementsAre("Caves")) << "listed again from storage";

    (void)f.send(area_list::OpenMoveArea{kTheirs});
    EXPECT_FALSE(f.state.dialog.has_value()) << "another's map is not moved from here";
    (void)f.send(area_list::OpenMoveArea{kAttic});
    const auto& move = std::get<dialogs::MoveToFolderDialog>(*f.state.dialog);
    EXPECT_FALSE(move.current_folder.has_value());
    // The one folder on offer is the one just made, and Attic is in none so far.
    ASSERT_EQ(move.folders.size(), 1U);
    (void)f.send(area_list::MoveArea{caves, kAttic});
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_EQ(f.area(kAttic).atlas_id, caves);

    // An empty rename keeps the name; a real one shows at once and reaches storage.
    (void)f.send(area_list::StartRenameAtlas{caves});
    EXPECT_EQ(f.state.area_list.folder_rename->text, "Caves");
    (void)f.send(area_list::RenameAtlasInputChanged{"  "});
    // Two spaces trim to nothing, so the commit ends the rename without a task and storage is
    // never asked.
    EXPECT_TRUE(f.send(area_list::CommitRenameAtlas{}).task.is_none());
    EXPECT_FALSE(f.state.area_list.folder_rename.has_value());
    EXPECT_THAT(f.folder_names(), ElementsAre("Caves"));
    (void)f.send(area_list::StartRenameAtlas{caves});
    (void)f.send(area_list::RenameAtlasInputChanged{" Grottos"});
    const Update renamed = f.send(area_list::CommitRenameAtlas{});
    // The list has the new name before the task has run. Only the next step runs it and checks
    // that storage raised no error.
    EXPECT_THAT(f.folder_names(), ElementsAre("Grottos"));
    EXPECT_TRUE(testing::message_of<area_list::AtlasRenamed>(f.answer(renamed)).error ==
                std::nullopt);
    // The rename's answer was checked but not sent back, so the list is brought up to date through
    // a Tick here.
    f.finish(f.send(Tick{}));
    EXPECT_THAT(f.folder_names(), ElementsAre("Grottos")) << "as storage now lists it";

    (void)f.send(area_list::RequestDeleteAtlas{testing::area_id(0x77)});
    EXPECT_FALSE(f.state.dialog.has_value()) << "only listed folders";
    (void)f.send(area_list::RequestDeleteAtlas{caves});
    // The dialog names the folder as it is called now, after the rename.
    EXPECT_EQ(std::get<dialogs::DeleteFolderDialog>(*f.state.dialog).folder_name, "Grottos");
    const Update deleting = f.send(area_list::ConfirmDeleteAtlas{});
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_TRUE(f.folder_names().empty()) << "gone from the list before storage answers";
    EXPECT_TRUE(testing::message_of<area_list::AtlasDeleted>(f.answer(deleting)).error ==
                std::nullopt);
}

TEST(MapEditorFolders, ARefusedFolderChangeIsLoggedAndTheListFetchedAgain) {
    // The log is drained at the start because the match at the end is exact, and a line left by an
    // earlier test would break it.
    FoldersFixture f;
    (void)tarvex_ui::testing::take_log_lines();
    // No error means that there is nothing to put right, so no task follows.
    EXPECT_TRUE(f.send(area_list::AtlasRenamed{std::nullopt}).task.is_none());
    // A folder leaves the list as soon as its deletion is confirmed. When the storage refuses, the
    // list no longer matches it and has to be fetched again.
    const Update again = f.send(area_list::AtlasDeleted{"Permission denied: not yours"});
    EXPECT_THAT(again.task.names(), ElementsAre("map editor: list folders"));
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::windows::map_editor::area_list: map editor: atlas "
                            "delete failed: Permission denied: not yours"));
}

TEST(MapEditorFolders, ALocalMapMovesOnlyAmongLocalFoldersInNameOrder) {
    FoldersFixture f;
    // The list is set by hand and out of order, and "Cloudy" is marked as a cloud folder through
    // its id 0x14. Attic is kept locally, so that folder must not be offered. The other three are
    // sorted regardless of case; by bytes "Beta" would come before "alpha".
    f.state.area_list.folders = {listed(0x13, "gamma"), listed(0x14, "Cloudy"),
                                 listed(0x12, "Beta"), listed(0x11, "alpha")};
    f.state.area_list.cloud_atlas_ids = {testing::area_id(0x14)};
    (void)f.send(area_list::OpenMoveArea{kAttic});
    std::vector<std::string> names;
    for (const auto& [id, name] : std::get<dialogs::MoveToFolderDialog>(*f.state.dialog).folders)
        names.push_back(name);
    EXPECT_THAT(names, ElementsAre("alpha", "Beta", "gamma"));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::area_list_folders_test
