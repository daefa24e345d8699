/*
 * Fills in the state of folder dialogs by hand, renders it to an element tree, and checks what the
 * tree says and which messages its controls would send. No update runs and no server is asked, so
 * a state such as a revoke in progress is simply written into the dialog struct. Controls are
 * looked up by id: one that is found but carries no message is disabled, and one that the state
 * leaves out is not found. Where position matters, the texts are compared in tree order.
 */
#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/dialogs/folder_share/view.hpp"
#include "windows/map_editor/dialogs/sharing/view.hpp"
#include "windows/map_editor/dialogs/transfer/view.hpp"
#include "windows/map_editor/dialogs/view.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs::folder_dialogs_view_test {

using tarvex_ui::testing::editor_look;

namespace {

using ::testing::Contains;
using ::testing::Not;
namespace element = tarvex_toolkit::element;
namespace records = tarvex_cloud::shares::records;

// Ids differ only in their last byte. The same helper makes folder, area, user and grant ids, so a
// test that mixes roles needs different numbers to tell them apart: here 1 and 2 name folders or
// grants, 5 and 6 friends, and 9 an area.
AtlasId uuid(std::uint8_t last) {
    AtlasId id;
    id.bytes[15] = last;
    return id;
}

TEST(MapEditorFolderDialogs, DeletingAFolderSaysWhereItsMapsGo) {
    struct Case {
        std::uint64_t maps;
        const char* said;
    };
    // Zero has a sentence of its own, one takes the singular "map", and from two on the count goes
    // before "maps"; 12 stands for that last case.
    const Case cases[] = {{0, "This folder is empty."},
                          {1, "Its 1 map will move to Loose maps."},
                          {12, "Its 12 maps will move to Loose maps."}};
    for (const Case& c : cases) {
        const auto tree = map_editor_dialog_view(
            DeleteFolderDialog{.folder_name = "Caves", .map_count = c.maps, .folder_id = uuid(1)},
            editor_look());
        EXPECT_THAT(element::texts(tree), Contains(c.said));
        EXPECT_THAT(element::texts(tree), Contains("Delete folder \u201cCaves\u201d?"));
        // message_if gives null for a message of another kind, so this checks what the button
        // would do and not only that it is enabled.
        EXPECT_TRUE(testing::message_if<area_list::ConfirmDeleteAtlas>(
                        *element::find_by_id(tree, "map-editor-dialog-delete").message()) !=
                    nullptr);
    }
}

TEST(MapEditorFolderDialogs, TheMoveDialogMarksTheCurrentFolderAndOffersTheOthers) {
    const AreaId area = uuid(9);
    // Both folders are called "Caves", so only the id can tell the current one, uuid(2), from the
    // one on offer, uuid(1).
    const auto tree = map_editor_dialog_view(
        MoveToFolderDialog{.area_name = "Attic",
                           .folders = {{uuid(1), "Caves"}, {uuid(2), "Caves"}},
                           .area_id = area,
                           .current_folder = uuid(2)},
        editor_look());
    EXPECT_EQ(element::find_by_id(tree, "map-editor-dialog").node()->width,
              element::Length::fixed(380));
    // Taking a map out of its folders is the same MoveArea message as moving it into one, with the
    // atlas left empty.
    const auto loose = element::find_by_id(tree, "map-editor-move-loose").message();
    ASSERT_TRUE(loose.has_value());
    EXPECT_FALSE(testing::message_of<area_list::MoveArea>(*loose).atlas.has_value());
    EXPECT_EQ(testing::message_of<area_list::MoveArea>(*loose).area, area);
    // A row's element id ends in the folder's uuid text, which keeps the two rows apart although
    // they read the same.
    const auto other =
        element::find_by_id(tree, "map-editor-move-" + tarvex_platform::uuid::format_uuid(uuid(1)));
    ASSERT_TRUE(other.message().has_value()) << "a folder of the same name is still offered";
    EXPECT_EQ(testing::message_of<area_list::MoveArea>(*other.message()).atlas, uuid(1));
    const auto current =
        element::find_by_id(tree, "map-editor-move-" + tarvex_platform::uuid::format_uuid(uuid(2)));
    EXPECT_FALSE(current.message().has_value()) << "the folder it is in cannot be chosen";
    // A view that compared names would tick both "Caves" rows and give two marks.
    EXPECT_EQ(std::ranges::count(element::texts(tree), "\u2713"), 1);
}

TEST(MapEditorFolderDialogs, NamingDialogsCreateOnlyWithANameAndOfferTheCloudWhenSignedIn) {
    // The name is two spaces and an error is already set, so one tree shows both the disabled
    // button and the error text.
    const auto blank =
        map_editor_dialog_view(NewAreaDialog{.name = "  ", .error = "Taken"}, editor_look());
    EXPECT_FALSE(element::find_by_id(blank, "map-editor-dialog-create").message())
        << "spaces are no name";
    EXPECT_TRUE(testing::message_if<area_list::CreateArea>(
                    *element::find_by_id(blank, "map-editor-new-area-name").submit()) != nullptr)
        << "Enter still asks; the update ignores it";
    EXPECT_THAT(element::texts(blank), Contains("Taken"));
    // Padding does not count against a name: " Vault " still has letters once its spaces are
    // ignored, so the button carries its message.
    EXPECT_TRUE(
        element::find_by_id(map_editor_dialog_view(NewAreaDialog{.name = " Vault "}, editor_look()),
                            "map-editor-dialog-create")
            .message());

    // Without the cloud the choice is left out of the tree and not merely disabled, and a sentence
    // about signing in explains why.
    const auto signed_out = map_editor_dialog_view(
        NewFolderDialog{.save_local = true, .cloud_available = false}, editor_look());
    EXPECT_FALSE(element::find_by_id(signed_out, "map-editor-new-folder-cloud"));
    EXPECT_THAT(element::texts(signed_out),
                Contains("Saved on this device. Sign in to create cloud folders that sync across "
                         "devices and can be shared."));
    const auto signed_in = map_editor_dialog_view(
        NewFolderDialog{.save_local = false, .cloud_available = true}, editor_look());
    const auto cloud = element::find_by_id(signed_in, "map-editor-new-folder-cloud");
    const auto local = element::find_by_id(signed_in, "map-editor-new-folder-local");
    // Both radios are drawn from the one save_local value, so exactly one is selected; choosing
    // the local one sends local = true and leaves the state change to the update.
    EXPECT_TRUE(cloud.props<element::RadioProps>()->selected);
    EXPECT_FALSE(local.props<element::RadioProps>()->selected);
    EXPECT_TRUE(testing::message_of<area_list::SetNewAtlasLocal>(*local.select()).local);
}

// A dialog whose friends have loaded, with nobody chosen, no filter typed and nothing sent yet.
// The second friend has no nickname, for the rows that must fall back to the id.
TransferDialog transfer_of(TransferTarget::Kind kind) {
    TransferDialog dialog;
    dialog.target = {.kind = kind, .id = uuid(1), .name = "Caves"};
    dialog.recipients.friends = std::vector<FriendView>{
        {.user_id = uuid(5), .nickname = "alice"}, {.user_id = uuid(6), .nickname = std::nullopt}};
    return dialog;
}

TEST(MapEditorTransferDialogView, AFriendIsChosenAndTheOfferSentOnce) {
    const std::string leaves = "If it's in a folder, it leaves the folder when accepted.";
    // The warning about leaving a folder belongs to a map on offer; the same dialog for a folder
    // must not show it.
    EXPECT_THAT(
        element::texts(transfer_body(transfer_of(TransferTarget::Kind::Map), editor_look())),
        Contains(leaves));
    TransferDialog folder = transfer_of(TransferTarget::Kind::Folder);
    const auto fresh = transfer_body(folder, editor_look());
    EXPECT_THAT(element::texts(fresh), Not(Contains(leaves)));
    EXPECT_FALSE(element::find_by_id(fresh, "map-editor-transfer-send").message())
        << "nobody chosen yet";
    const auto nameless = element::find_by_id(
        fresh, "map-editor-transfer-friend-" + tarvex_platform::uuid::format_uuid(uuid(6)));
    EXPECT_EQ(nameless.text(), tarvex_platform::uuid::format_uuid(uuid(6)));

    // From here one dialog is changed step by step, and each state keeps what the earlier ones
    // set: chosen and filtered, then sending, then sent.
    folder.recipients.selected = {uuid(5)};
    // "zzz" matches neither "alice" nor an id, since uuid text holds only hex digits and hyphens,
    // so the chosen friend's row is filtered out.
    folder.recipients.filter = "zzz";
    const auto filtered = transfer_body(folder, editor_look());
    EXPECT_FALSE(element::find_by_id(filtered, "map-editor-transfer-friend-" +
                                                   tarvex_platform::uuid::format_uuid(uuid(5))));
    EXPECT_TRUE(element::find_by_id(filtered, "map-editor-transfer-send").message())
        << "a chosen friend the filter hides stays chosen";

    // The friend is still chosen, so the button can have lost its message only because an offer is
    // under way.
    folder.sending = true;
    const auto sending_tree = transfer_body(folder, editor_look());
    const auto sending = element::find_by_id(sending_tree, "map-editor-transfer-send");
    EXPECT_EQ(sending.text(), "Sending\u2026");
    EXPECT_FALSE(sending.message());

    // `sending` is still true here, so this also shows that `sent` wins over it. ElementsAre takes
    // the whole list of texts: the friends, the filter and the send button must all have given way
    // to the confirmation.
    folder.sent = true;
    const auto sent = transfer_body(folder, editor_look());
    EXPECT_THAT(element::texts(sent),
                ::testing::ElementsAre("Offer sent. \u201cCaves\u201d transfers when they accept "
                                       "it from their Friends panel.",
                                       "Done"));
    const auto done = element::find_by_id(sent, "map-editor-transfer-done").message();
    ASSERT_TRUE(done) << "the confirmation is left by a button, not only by a press beside it";
    EXPECT_NE(testing::message_if<CloseDialog>(*done), nullptr);
    // The checks above call transfer_body directly; the width belongs to the frame that
    // map_editor_dialog_view puts around it.
    EXPECT_EQ(
        element::find_by_id(map_editor_dialog_view(folder, editor_look()), "map-editor-dialog")
            .node()
            ->width,
        element::Length::fixed(460));
}

// Each grant made here goes to uuid(5) and has admin and secrets on; only the three flags passed
// in vary. Its text can therefore never be "view", which needs a default ShareGrant.
records::ShareGrant grant(std::uint8_t id, bool edit, bool reshare, bool copy) {
    records::ShareGrant made;
    made.id = uuid(id);
    made.grantee_id = uuid(5);
    made.can_edit = edit;
    made.can_reshare = reshare;
    made.can_copy = copy;
    made.can_admin = true;
    made.include_secrets = true;
    return made;
}

TEST(MapEditorFolderShareView, GrantsShowTheirFlagsAndTheRevokeAsksUnderItsRow) {
    EXPECT_EQ(grant_flags_text(grant(1, true, true, true)),
              "edit \u00b7 re-share \u00b7 copy \u00b7 secrets \u00b7 admin");
    EXPECT_EQ(grant_flags_text(grant(1, false, false, true)), "copy \u00b7 secrets \u00b7 admin");
    EXPECT_EQ(grant_flags_text(grant(1, false, false, false)), "secrets \u00b7 admin")
        << "the folder list names secrets and admin as the area list does";
    EXPECT_EQ(grant_flags_text(records::ShareGrant{}), "view");

    FolderShareDialog dialog;
    dialog.folder_name = "Caves";
    dialog.recipients.friends = std::vector<FriendView>{{.user_id = uuid(5), .nickname = "alice"}};
    dialog.grants = std::vector<records::ShareGrant>{grant(1, true, false, false),
                                                     grant(2, false, false, false)};
    dialog.revoke_confirm = uuid(2);
    dialog.revoking = true;
    // One result without an error and one with, since a single round of sharing can succeed for
    // some friends and fail for others; each gets a line of its own.
    dialog.share_results = {
        {.label = "alice", .error = std::nullopt},
        {.label = "bob",
         .error = tarvex_cloud::cloud_api::CloudError{
             .kind = tarvex_cloud::cloud_api::CloudError::NotFoundOrNoAccess{}}}};
    const auto tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_EQ(element::find_by_id(tree, "map-editor-dialog").node()->width,
              element::Length::fixed(600));
    const auto texts = element::texts(tree);
    EXPECT_THAT(texts, Contains("Share folder \u201cCaves\u201d"));
    EXPECT_THAT(texts, Contains("Shared with alice."));
    EXPECT_THAT(texts, Contains("Couldn't share with bob \u2014 are you still friends?"));
    // Only texts equal to "alice" are counted, so the line "Shared with alice." adds nothing to
    // the two.
    EXPECT_EQ(std::ranges::count(texts, "alice"), 2) << "both grants name their grantee";
    const auto confirm = element::find_by_id(tree, "map-editor-share-revoke-confirm");
    EXPECT_EQ(confirm.text(), "Revoking\u2026");
    // While the revoke runs, the confirm button loses its message but cancel keeps its own.
    EXPECT_FALSE(confirm.message());
    EXPECT_TRUE(element::find_by_id(tree, "map-editor-share-revoke-cancel").message());
    // The confirmation stands right under the second grant's row.
    const auto revoke_texts = std::ranges::find(
        texts, "Revokes their access to every map in this folder and anything they re-shared. "
               "Copies they already made are theirs.");
    // This must be an ASSERT: the next line steps back from the iterator and reads through it,
    // which is valid only if the text was found.
    ASSERT_NE(revoke_texts, texts.end());
    EXPECT_EQ(*(revoke_texts - 2), "secrets \u00b7 admin");
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-share-share").message()) << "nobody chosen";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::folder_dialogs_view_test
