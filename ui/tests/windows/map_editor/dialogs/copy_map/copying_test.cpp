/*
 * Drives the map copy dialog by sending messages to an editor fixture, then checks the dialog, the
 * shown map and the requests a local HTTP server received. Sending a submit returns an Update
 * whose task has not run yet; run executes it and feeds the answer back, so a test can place other
 * events between request and reply. A successful answer leaves the new map's id in pending_area,
 * and a later Tick shows that map once the mapper has it and no dialog is open. The last test
 * skips the fixture and checks the view built straight from a dialog value.
 */
#include "element/inspect.hpp"
#include "map_service/map_service.hpp"
#include "mapper/mapper.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/dialogs/cloud_editor_fixture.hpp"
#include "windows/map_editor/dialogs/copy_map/update.hpp"
#include "windows/map_editor/dialogs/view.hpp"
#include "windows/map_editor/toolbar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs::copying_test {

using tarvex_ui::testing::editor_look;

namespace {

using tarvex_testing::json_reply;
using testing::area_record;
using ::testing::Contains;
using testing::data;
using ::testing::ElementsAre;
using testing::id_text;
using ::testing::Not;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;

const AreaId kTown = testing::area_id(1);
const AreaId kCopy = testing::area_id(2);
const AreaId kSecond = testing::area_id(3);
// Folder ids come from the same helper as map ids, so this one uses a number no map here has.
const AtlasId kCaves = testing::area_id(0x11);

// The name is pasted in unescaped, so it must not contain quotes or backslashes.
std::string area_json(const AreaId& area, const std::string& name) {
    return R"({"id":")" + id_text(area) + R"(","user_id":null,"atlas_id":null,"name":")" + name +
           R"(","created_at":"2026-01-02T03:04:05Z","rev":1})";
}

// Town shared with the user, in a folder the user can see, with the right to copy it.
map::AreaWithDetails shared_town() {
    map::AreaWithDetails town = area_record(kTown, "Town", {room_at(1, 0, 0)});
    // Only can_copy is set, which leaves ownership at its default; that is why OpenDuplicate is
    // refused for this map and OpenCopyToMyMaps is accepted.
    town.area.access = map::AreaAccess{.can_copy = true};
    town.area.atlas_id = kCaves;
    return town;
}

// A control counts as enabled when its element carries a message to send, so a button that is
// drawn but inert gives false.
bool enabled(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).message().has_value();
}

TEST(MapEditorCopyDialog, ASharedMapIsCopiedOnceUnderItsTrimmedNameAndShownWhenItArrives) {
    testing::CloudEditorFixture f;
    f.put(shared_town());
    (void)f.show(kTown);
    (void)f.send(OpenDuplicate{});
    EXPECT_FALSE(f.state.dialog) << "a map the user does not own is not duplicated";
    (void)f.send(OpenCopyToMyMaps{});
    // Refers into the dialog held by the state, so it follows later messages, but it must not be
    // read once the successful copy below has closed the dialog.
    const auto& dialog = std::get<CopyMapDialog>(*f.state.dialog);
    EXPECT_EQ(dialog.name, "Town (copy)");
    EXPECT_EQ(dialog.atlas, kCaves);
    EXPECT_FALSE(dialog.duplicate);

    const std::string path = "/areas/" + id_text(kTown) + "/copy";
    f.server.route("POST", path, json_reply(404, R"({"error":"no"})"));
    (void)f.send(CopyNameChanged{" \t "});
    EXPECT_TRUE(f.send(CopySubmit{}).task.is_none()) << "a blank name sends nothing";
    (void)f.send(CopyNameChanged{"  Vault  "});
    // The Update is kept unrun so that the dialog stays busy while the second submit and the
    // folder copy are tried.
    const Update copying = f.send(CopySubmit{});
    EXPECT_TRUE(dialog.busy);
    EXPECT_TRUE(f.send(CopySubmit{}).task.is_none()) << "one copy at a time";
    EXPECT_TRUE(f.send(CopyWholeAtlas{}).task.is_none());
    (void)f.run(copying);
    EXPECT_FALSE(dialog.busy);
    EXPECT_EQ(dialog.error, "Copying isn't available for this map.");
    // Exactly one body is expected after three submits: the blank one and the one sent while busy
    // never reached the server, and "  Vault  " arrived trimmed.
    EXPECT_THAT(f.bodies(path), ElementsAre(R"({"name":"Vault"})"));

    // Replaces the 404 reply for the same path. The failed attempt left the dialog open with its
    // name, so submitting again needs no retyping.
    f.server.route("POST", path, json_reply(201, data(area_json(kCopy, "Vault"))));
    const Update copied = f.run(f.send(CopySubmit{}));
    EXPECT_FALSE(f.state.dialog);
    EXPECT_EQ(f.state.pending_area, kCopy);
    EXPECT_FALSE(copied.request) << "a copy is not switched off";
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, kTown) << "not in the snapshot yet";
    // Only now does the mapper hold the copy, so the next Tick can switch the view and clear
    // pending_area.
    f.put(area_record(kCopy, "Vault", {room_at(1, 0, 0)}));
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, kCopy);
    EXPECT_FALSE(f.state.pending_area);
    EXPECT_TRUE(tarvex_maps::mapper::mapper_is_area_active(f.mapper(), kCopy));
}

TEST(MapEditorCopyDialog, ALateCopyLeavesADialogOpenedSinceAsTyped) {
    testing::CloudEditorFixture f;
    f.put(shared_town());
    (void)f.show(kTown);
    (void)f.send(OpenCopyToMyMaps{});
    f.server.route("POST", "/areas/" + id_text(kTown) + "/copy",
                   json_reply(201, data(area_json(kCopy, "Vault"))));
    // The name is left at its prefilled value, which is enough to submit. The reply is held back
    // until another dialog has been opened.
    const Update copying = f.send(CopySubmit{});
    (void)f.send(CloseDialog{});
    (void)f.send(area_list::OpenNewAtlas{});
    (void)f.send(area_list::NewAtlasNameChanged{"Half-typed"});
    (void)f.run(copying);
    ASSERT_TRUE(f.state.dialog);
    EXPECT_EQ(std::get<NewFolderDialog>(*f.state.dialog).name, "Half-typed");
    EXPECT_EQ(f.state.pending_area, kCopy) << "remembered, to show once the dialog is gone";
    // The copy is now available and still pending, so the open dialog alone keeps the following
    // Tick from switching the view.
    f.put(area_record(kCopy, "Vault", {room_at(1, 0, 0)}));
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, kTown);
    (void)f.send(CloseDialog{});
    (void)f.send(Tick{});
    EXPECT_EQ(f.state.view->area, kCopy);
}

TEST(MapEditorCopyDialog, ADuplicateStartsSwitchedOffAndTheApplicationHearsIt) {
    // Unlike shared_town, this map keeps the access area_record gives it, and the editor treats it
    // as the user's own.
    testing::CloudEditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    (void)f.show(kTown);
    (void)f.send(OpenCopyToMyMaps{});
    EXPECT_FALSE(f.state.dialog) << "an own map is duplicated, not copied";
    (void)f.send(OpenDuplicate{});
    const auto& dialog = std::get<CopyMapDialog>(*f.state.dialog);
    EXPECT_TRUE(dialog.duplicate);
    EXPECT_FALSE(dialog.atlas);
    f.server.route("POST", "/areas/" + id_text(kTown) + "/copy",
                   json_reply(201, data(area_json(kCopy, "Town (copy)"))));
    const Update copied = f.run(f.send(CopySubmit{}));
    EXPECT_FALSE(f.state.dialog);
    // The copy has not been put into the mapper at this point; its id is checked as soon as the
    // reply is handled, ahead of the map itself.
    EXPECT_FALSE(tarvex_maps::mapper::mapper_is_area_active(f.mapper(), kCopy));
    ASSERT_TRUE(copied.request);
    const auto& disabled = std::get<request::SetDisabledAreas>(*copied.request);
    EXPECT_THAT(disabled.areas, Contains(kCopy));
}

TEST(MapEditorCopyDialog, AWholeFolderCopySaysWhatItCopiedAndShowsTheFirst) {
    testing::CloudEditorFixture f;
    f.put(shared_town());
    (void)f.show(kTown);
    (void)f.send(OpenCopyToMyMaps{});
    const std::string path = "/atlases/" + id_text(kCaves) + "/copy";
    // Both arguments are the raw inside of a JSON array, so callers quote each id and put the
    // commas between them.
    const auto report = [](const std::string& copied, const std::string& skipped) {
        return data(R"({"atlas_id":")" + id_text(kCaves) + R"(","name":"Caves","copied":[)" +
                    copied + R"(],"skipped":[)" + skipped + "]}");
    };
    // A successful reply that copied nothing: the skipped id is counted in the notice but must not
    // become the pending map.
    f.server.route("POST", path, json_reply(200, report("", "\"" + id_text(kCopy) + "\"")));
    (void)f.run(f.send(CopyWholeAtlas{}));
    // Points into the state's dialog and is used again after the second run, which works because a
    // folder copy keeps the dialog open. It must not be used after CloseDialog.
    auto* dialog = std::get_if<CopyMapDialog>(&*f.state.dialog);
    ASSERT_NE(dialog, nullptr) << "the dialog stays to be read";
    EXPECT_EQ(dialog->notice, "Copied 0 areas; skipped 1 (not copyable).");
    EXPECT_FALSE(f.state.pending_area);
    EXPECT_THAT(f.bodies(path), ElementsAre("{}"));

    // Three ids copied and one skipped give the counts 3 and 1 in the notice, and the first copied
    // id, kCopy, becomes the pending one.
    f.server.route("POST", path,
                   json_reply(200, report("\"" + id_text(kCopy) + "\",\"" + id_text(kSecond) +
                                              "\",\"" + id_text(testing::area_id(4)) + "\"",
                                          "\"" + id_text(testing::area_id(5)) + "\"")));
    (void)f.run(f.send(CopyWholeAtlas{}));
    EXPECT_EQ(dialog->notice, "Copied 3 areas; skipped 1 (not copyable).");
    EXPECT_FALSE(dialog->busy);
    EXPECT_EQ(f.state.pending_area, kCopy);

    (void)f.send(CloseDialog{});
    f.server.route("POST", path, json_reply(500, R"({"error":"boom"})"));
    (void)f.send(OpenCopyToMyMaps{});
    // The dialog is closed before the 500 reply is handled, so the error has no dialog to appear
    // in and must not bring one back.
    const Update failing = f.send(CopyWholeAtlas{});
    (void)f.send(CloseDialog{});
    (void)f.run(failing);
    EXPECT_FALSE(f.state.dialog) << "a closed dialog's result is dropped";
}

using testing::cloud_area;
using testing::CloudMapsFixture;

TEST(MapEditorCopyDialog, ACloudMapOffersItsActionsAndADuplicateShowsOnceTheSyncBringsIt) {
    const map::AreaAccess own{.is_owner = true, .can_edit = true};
    CloudMapsFixture f({cloud_area(kTown, "Town", own),
                        cloud_area(kSecond, "Loft", map::AreaAccess{.can_copy = true})});
    // Checked first because the toolbar expectations below are about a map the backend knows as a
    // cloud map.
    ASSERT_TRUE(f.mapper().backend()->cloud_area_ids().contains(kTown));
    // Builds the toolbar anew on each call, so the answer follows whichever map was shown last.
    const auto shown = [&](std::string_view id) {
        return static_cast<bool>(
            element::find_by_id(map_editor_toolbar_view(f.state, editor_look()), id));
    };
    (void)f.show(kSecond);
    EXPECT_TRUE(shown("map-editor-toolbar-copy"));
    EXPECT_FALSE(shown("map-editor-toolbar-share"));
    EXPECT_FALSE(shown("map-editor-toolbar-duplicate"));
    EXPECT_FALSE(shown("map-editor-toolbar-secrets"));
    (void)f.show(kTown);
    EXPECT_FALSE(shown("map-editor-toolbar-copy"));
    EXPECT_TRUE(shown("map-editor-toolbar-secrets"));
    EXPECT_TRUE(shown("map-editor-toolbar-share"));
    // Being present is not enough for sharing; the button must also carry a message.
    EXPECT_TRUE(element::find_by_id(map_editor_toolbar_view(f.state, editor_look()),
                                    "map-editor-toolbar-share")
                    .message()
                    .has_value());
    EXPECT_TRUE(shown("map-editor-toolbar-duplicate"));
    EXPECT_TRUE(shown("map-editor-toolbar-transfer"));

    f.server.route("POST", "/areas/" + id_text(kTown) + "/copy",
                   json_reply(201, data(area_json(kCopy, "Town (copy)"))));
    (void)f.send(OpenDuplicate{});
    const Update copied = f.run(f.send(CopySubmit{}));
    // The copy request went to the fixture's own server, while the mapper syncs with the map
    // service on another one, so the new map has to be added there by hand.
    f.service.put(cloud_area(kCopy, "Town (copy)", own));
    f.finish(copied);
    // The sync finishes in its own time, so each poll sends a Tick, the event that moves the view
    // to a pending map. It gives up after 30 seconds.
    EXPECT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(30), [&] {
        (void)f.send(Tick{});
        return f.state.view->area == kCopy;
    })) << "the copy shows once the sync has fetched it";
    // The duplicate stays switched off after the sync has delivered it and the view has moved to
    // it.
    EXPECT_FALSE(tarvex_maps::mapper::mapper_is_area_active(f.mapper(), kCopy));
}

TEST(MapEditorCopyDialog, TheBodyFollowsTheModeTheNameAndTheRun) {
    CopyMapDialog dialog{.source_name = "Town",
                         .name = "Town (copy)",
                         .error = std::nullopt,
                         .notice = std::nullopt,
                         .source = kTown,
                         .atlas = kCaves,
                         .busy = false,
                         .duplicate = false};
    // A tree reflects the dialog as it was when built, so the view is built again after each
    // change to the fields.
    auto tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_THAT(element::texts(tree), Contains("Copy to my maps"));
    EXPECT_TRUE(enabled(tree, "map-editor-copy-atlas"));
    EXPECT_TRUE(enabled(tree, "map-editor-dialog-copy"));

    dialog.duplicate = true;
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_THAT(element::texts(tree), Contains("Duplicate map"));
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-copy-atlas"))
        << "a duplicate never offers the folder";
    EXPECT_THAT(element::texts(tree),
                Contains(::testing::HasSubstr("The duplicate starts inactive")));

    dialog.duplicate = false;
    // With busy false and the mode back to copying, the blank name alone has to disable the
    // button.
    dialog.name = "   ";
    EXPECT_FALSE(enabled(map_editor_dialog_view(dialog, editor_look()), "map-editor-dialog-copy"));
    // The padded name is valid again once trimmed, so the disabled buttons below are due to busy
    // alone.
    dialog.name = " Vault ";
    dialog.busy = true;
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_FALSE(enabled(tree, "map-editor-dialog-copy"));
    EXPECT_FALSE(enabled(tree, "map-editor-copy-atlas"));
    EXPECT_THAT(element::texts(tree), Contains("Copying\u2026"));
    EXPECT_TRUE(enabled(tree, "map-editor-dialog-cancel")) << "Cancel stays while a copy runs";

    dialog.busy = false;
    dialog.error = "Refused";
    dialog.notice = "Copied 1 areas; skipped 0 (not copyable).";
    // Kept in a variable because the two iterators below point into it; their order is the order
    // of the texts in the dialog.
    const auto texts = element::texts(map_editor_dialog_view(dialog, editor_look()));
    const auto error = std::ranges::find(texts, "Refused");
    const auto notice = std::ranges::find(texts, *dialog.notice);
    // Both texts must be found before their positions are compared, since a missing notice would
    // yield end() and still sort after the error.
    ASSERT_NE(error, texts.end());
    ASSERT_NE(notice, texts.end());
    EXPECT_LT(error, notice) << "the error comes first";
    EXPECT_THAT(texts, Not(Contains("Copying\u2026")));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::copying_test
