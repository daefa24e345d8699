/*
 * Runs the transfer and folder sharing dialogs from opening to closing, against a fake server that
 * records each request. f.send hands a message to the update and returns the task it started;
 * f.run carries the task out, feeds the answers back and returns what those started in turn.
 * Holding a task back between the two calls is how the tests look at a dialog while its request is
 * pending. The last tests cover the order of grant lists, revoking, and the filter over friends.
 */
#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/dialogs/cloud_editor_fixture.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/dialogs/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs::sharing_test {

using tarvex_ui::testing::editor_look;

namespace {

using tarvex_testing::json_reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace map = tarvex_cloud::map;

// User, folder and grant ids all come from the same helper, so each needs a number of its own.
// Bob's 0x22 also appears in the text of his id, which the filter test searches for.
const UserId kAlice = testing::area_id(0x21);
const UserId kBob = testing::area_id(0x22);
const AtlasId kCaves = testing::area_id(0x11);
const UserId kGrant = testing::area_id(0x31);

std::string id(const tarvex_platform::uuid::Uuid& uuid) { return testing::id_text(uuid); }
using testing::data;

// `scope` is a raw piece of JSON, one "key":"value" pair without commas around it, so that the
// same grant can be made for a folder with "atlas_id" or for a single area with "area_id".
std::string grant_json(const UserId& grant, const std::string& scope) {
    return R"({"id":")" + id(grant) + R"(","owner_id":")" + id(kBob) + R"(","grantor_id":")" +
           id(kBob) + R"(","grantee_id":")" + id(kAlice) + R"(",)" + scope +
           R"(,"can_edit":true,"can_reshare":false,"can_copy":true,"include_secrets":false,)"
           R"("created_at":"2026-01-02T03:04:05Z","updated_at":"2026-01-02T03:04:05Z","depth":0})";
}

// A signed-in editor whose friends are alice and one without a nickname.
struct SharingFixture : testing::CloudEditorFixture {
    SharingFixture() {
        // Bob's entry has no nickname at all, so wherever a friend is named he appears as his id.
        server.route("GET", "/friends",
                     json_reply(200, data(R"([{"user_id":")" + id(kAlice) +
                                          R"(","nickname":"alice","since":"2026-01-02T03:04:05Z"},)"
                                          R"({"user_id":")" +
                                          id(kBob) + R"(","since":"2026-01-02T03:04:05Z"}])")));
        // The dialogs take the folder's name from this list, so it must be there before one is
        // opened. Ownership is left at its default, under which secrets and admin may be given.
        map::AtlasListItem caves;
        caves.id = kCaves;
        caves.name = "Caves";
        state.area_list.folders = {caves};
    }
};

TEST(MapEditorTransferDialog, AnOfferGoesToTheChosenFriendOnceAndClosesTheDialogAfter) {
    SharingFixture f;
    const std::string path = "/atlases/" + id(kCaves) + "/transfer";
    // The first offer is refused, to check that the dialog recovers and can try again.
    f.server.route("POST", path, json_reply(404, R"({"error":"gone"})"));
    const Update opened = f.send(OpenTransferAtlas{kCaves});
    const auto& dialog = std::get<TransferDialog>(*f.state.dialog);
    EXPECT_EQ(dialog.target.name, "Caves");
    EXPECT_EQ(dialog.target.kind, TransferTarget::Kind::Folder);
    (void)f.run(opened);
    // std::get throws unless the friends have arrived as a list, so this line also checks that the
    // load succeeded.
    const auto& friends = std::get<std::vector<FriendView>>(dialog.recipients.friends);
    ASSERT_EQ(friends.size(), 2U);

    EXPECT_TRUE(f.send(Transfer{transfer::SendOffer{}}).task.is_none()) << "no friend chosen";
    (void)f.send(Transfer{transfer::ChooseFriend{kAlice}});
    // The task is held back and not run yet, so the dialog is still sending when the second
    // SendOffer arrives.
    const Update sending = f.send(Transfer{transfer::SendOffer{}});
    EXPECT_TRUE(f.send(Transfer{transfer::SendOffer{}}).task.is_none()) << "one offer at a time";
    (void)f.run(sending);
    // A failure must clear `sending`; the guard against a second offer would otherwise block the
    // new try below.
    EXPECT_FALSE(dialog.sending);
    EXPECT_EQ(dialog.error, "You can only transfer something you own, to a current friend.");
    // Exactly one body: neither the offer without a friend nor the one made while sending reached
    // the server.
    EXPECT_THAT(f.bodies(path), ElementsAre(R"({"to_user_id":")" + id(kAlice) + R"("})"));

    f.server.route(
        "POST", path,
        json_reply(201, data(R"({"id":")" + id(kGrant) +
                             R"(","subject_kind":"atlas",)"
                             R"("from_user_id":")" +
                             id(kAlice) + R"(","to_user_id":")" + id(kBob) +
                             R"(","status":"pending","created_at":"2026-01-02T03:04:05Z"})")));
    (void)f.send(Transfer{transfer::ChooseFriend{kBob}});
    const Update again = f.send(Transfer{transfer::SendOffer{}});
    EXPECT_FALSE(dialog.error.has_value()) << "a new try clears the old failure";
    // Success leaves only a delayed task. The test does not wait for it but sends the AutoClose
    // message itself.
    const Update sent = f.run(again);
    EXPECT_TRUE(dialog.sent);
    EXPECT_TRUE(dialog.sending) << "no second offer from this dialog";
    EXPECT_THAT(sent.task.names(), ElementsAre("after"));
    (void)f.send(Transfer{transfer::AutoClose{}});
    EXPECT_FALSE(f.state.dialog.has_value());
    EXPECT_TRUE(f.send(Transfer{transfer::ChooseFriend{kBob}}).task.is_none())
        << "a closed dialog drops its messages";
}

TEST(MapEditorFolderShareDialog, EachChosenFriendGetsTheFolderWithItsFlagsAndDisclosedHosts) {
    SharingFixture f;
    // Hosts are compared trimmed and in lower case: " Ice.Example " and "ice.example" are the same
    // host, so the two servers give one entry.
    tarvex_records::server_config::ServerEntry ice{.name = "ice", .dir = {}, .config = {}};
    ice.config.host = " Ice.Example ";
    tarvex_records::server_config::ServerEntry mirror{.name = "mirror", .dir = {}, .config = {}};
    mirror.config.host = "ice.example";
    tarvex_records::server_config::ServerEntry other{.name = "other", .dir = {}, .config = {}};
    other.config.host = "other.example";
    f.state.servers = {ice, mirror, other};
    // "gone" names a server that is no longer in the list and gives no host; "other" is in the
    // list but not in the folder's scope, so its host must not be offered.
    f.state.map_scopes.atlases[kCaves].entries = {"ice", "mirror", "gone"};
    // Three grants, of which one is for this folder, one for another folder and one for a single
    // area; the dialog has to keep the first alone.
    f.server.route(
        "GET", "/shares",
        json_reply(200, data("[" + grant_json(kGrant, R"("atlas_id":")" + id(kCaves) + "\"") + "," +
                             grant_json(testing::area_id(0x32),
                                        R"("atlas_id":")" + id(testing::area_id(0x19)) + "\"") +
                             "," +
                             grant_json(testing::area_id(0x33),
                                        R"("area_id":")" + id(testing::area_id(0x1)) + "\"") +
                             "]")));
    // The answer depends on the request: the one that names Bob fails and Alice's succeeds, so a
    // single round has both outcomes.
    f.server.route("POST", "/shares", [](const tarvex_testing::RecordedRequest& request) {
        if (request.body.find(id(kBob)) != std::string::npos) {
            return json_reply(404, R"({"error":"not a friend"})");
        }
        return json_reply(201, data(grant_json(kGrant, R"("atlas_id":")" + id(kCaves) + "\"")));
    });

    (void)f.run(f.send(OpenShareAtlas{kCaves}));
    const auto& dialog = std::get<FolderShareDialog>(*f.state.dialog);
    EXPECT_EQ(dialog.folder_name, "Caves");
    ASSERT_EQ(dialog.servers.size(), 1U) << "one host for two servers, none for a gone one";
    EXPECT_EQ(dialog.servers[0].name, "ice.example");
    const auto& grants =
        std::get<std::vector<tarvex_cloud::shares::records::ShareGrant>>(dialog.grants);
    ASSERT_EQ(grants.size(), 1U) << "only the grants of this folder";
    EXPECT_EQ(grants[0].id, kGrant);

    EXPECT_TRUE(f.send(ShareAtlas{folder_share::Share{}}).task.is_none()) << "nobody chosen";
    (void)f.send(ShareAtlas{folder_share::ToggleRecipient{kAlice, true}});
    (void)f.send(ShareAtlas{folder_share::ToggleRecipient{kBob, true}});
    (void)f.send(ShareAtlas{folder_share::SetFlag{ShareFlag::IncludeSecrets, true}});
    (void)f.send(ShareAtlas{folder_share::SetFlag{ShareFlag::MakeAdmin, true}});
    (void)f.send(ShareAtlas{folder_share::ToggleServer{"nowhere", false}});
    // The host "nowhere" is not in the dialog, so switching it off changes nothing and ice.example
    // is still disclosed.
    const Update sharing = f.send(ShareAtlas{folder_share::Share{}});
    EXPECT_TRUE(dialog.sharing);
    EXPECT_TRUE(f.send(ShareAtlas{folder_share::Share{}}).task.is_none()) << "one at a time";
    const Update shared = f.run(sharing);
    EXPECT_FALSE(dialog.sharing);
    // The results follow the order in which the friends were chosen, and one failure does not stop
    // the others.
    ASSERT_EQ(dialog.share_results.size(), 2U);
    EXPECT_EQ(dialog.share_results[0].label, "alice");
    EXPECT_FALSE(dialog.share_results[0].error.has_value());
    EXPECT_EQ(dialog.share_results[1].label, id(kBob));
    EXPECT_TRUE(dialog.share_results[1].error.has_value());
    EXPECT_FALSE(dialog.all_shared);
    EXPECT_THAT(shared.task.names(), ElementsAre("map editor: list given shares"))
        << "listed again, and no closing while one failed";
    (void)f.run(shared);
    // Bodies are collected by path for every method, so the empty ones are the GET requests: the
    // list on opening, a request for Alice, one for Bob, and the list loaded again. The flags
    // nobody ticked are sent as false rather than left out.
    EXPECT_THAT(f.bodies("/shares"),
                ElementsAre("",
                            R"({"grantee_id":")" + id(kAlice) + R"(","scope":{"atlas_id":")" +
                                id(kCaves) +
                                R"("},"can_edit":false,"can_reshare":false,"can_copy":false,)"
                                R"("include_secrets":true,"can_admin":true,)"
                                R"("host_hints":["ice.example"]})",
                            HasSubstr(id(kBob)), ""));

    // Without a disclosed host the requests carry no hints at all.
    (void)f.send(ShareAtlas{folder_share::ToggleServer{"ice.example", false}});
    (void)f.send(ShareAtlas{folder_share::ToggleRecipient{kBob, false}});
    // Bob is no longer chosen, so one request goes out and succeeds. The new listing is returned
    // but not yet run, which makes the last recorded body that of the share.
    const Update all_shared = f.run(f.send(ShareAtlas{folder_share::Share{}}));
    EXPECT_THAT(f.bodies("/shares").back(), Not(HasSubstr("host_hints")));
    EXPECT_TRUE(dialog.all_shared);
    // Only a round without failures adds the delayed closing to the new listing.
    EXPECT_THAT(all_shared.task.names(), ElementsAre("map editor: list given shares", "after"));
    (void)f.send(ShareAtlas{folder_share::AutoClose{}});
    EXPECT_FALSE(f.state.dialog.has_value());
}

TEST(MapEditorFolderShareDialog, OnlyTheFoldersOwnerGivesItsSecretsOrMakesAdmins) {
    SharingFixture f;
    // This user can share the folder but does not own it.
    f.state.area_list.folders[0].is_owner = false;
    f.server.route("GET", "/shares", json_reply(200, data("[]")));
    f.server.route(
        "POST", "/shares",
        json_reply(201, data(grant_json(kGrant, R"("atlas_id":")" + id(kCaves) + "\""))));
    (void)f.run(f.send(OpenShareAtlas{kCaves}));
    // Not const, unlike in the other tests, because the flags are set by hand further down.
    auto& dialog = std::get<FolderShareDialog>(*f.state.dialog);
    (void)f.send(ShareAtlas{folder_share::ToggleRecipient{kAlice, true}});
    (void)f.send(ShareAtlas{folder_share::SetFlag{ShareFlag::IncludeSecrets, true}});
    (void)f.send(ShareAtlas{folder_share::SetFlag{ShareFlag::MakeAdmin, true}});
    (void)f.send(ShareAtlas{folder_share::SetFlag{ShareFlag::CanCopy, true}});
    // The update ignores these two flags for a user who is not the owner, while CanCopy, sent the
    // same way, is accepted.
    EXPECT_FALSE(dialog.flags.include_secrets);
    EXPECT_FALSE(dialog.flags.make_admin);
    const auto body = map_editor_dialog_view(*f.state.dialog, editor_look());
    for (const char* owner_only_box :
         {"map-editor-share-include-secrets", "map-editor-share-make-admin"}) {
        // The boxes stay in the dialog but cannot be toggled: toggle gives no message for them,
        // while the copy box still gives one.
        const auto box = tarvex_toolkit::element::find_by_id(body, owner_only_box);
        ASSERT_TRUE(box) << owner_only_box;
        EXPECT_FALSE(box.toggle(true)) << owner_only_box << " is disabled";
    }
    EXPECT_TRUE(
        tarvex_toolkit::element::find_by_id(body, "map-editor-share-can-copy").toggle(true));

    // Ticked however, they are not sent.
    dialog.flags.include_secrets = dialog.flags.make_admin = true;
    (void)f.run(f.send(ShareAtlas{folder_share::Share{}}));
    // The flags were forced on in the state, past both the view and the update's SetFlag, so the
    // false values show that the request checks ownership again. "can_copy" being true shows that
    // the ordinary flags are still passed on.
    EXPECT_THAT(f.bodies("/shares").back(),
                HasSubstr(R"("can_copy":true,"include_secrets":false,"can_admin":false)"));
}

TEST(MapEditorFolderShareDialog, AGrantListOlderThanTheOneShownIsDropped) {
    SharingFixture f;
    f.server.route("GET", "/shares", json_reply(200, data("[]")));
    (void)f.run(f.send(OpenShareAtlas{kCaves}));
    const auto& dialog = std::get<FolderShareDialog>(*f.state.dialog);
    // The row must name this folder: a grant for another one would be filtered out and the list
    // would stay empty for the wrong reason.
    tarvex_cloud::shares::records::ShareGrantRow row;
    row.grant.id = kGrant;
    row.grant.atlas_id = kCaves;
    // The list asked before a revoke answers after the one asked since.
    (void)f.send(ShareAtlas{folder_share::GrantsLoaded{
        std::vector<tarvex_cloud::shares::records::ShareGrantRow>{}, 3}});
    (void)f.send(ShareAtlas{folder_share::GrantsLoaded{std::vector{row}, 2}});
    const auto* grants =
        std::get_if<std::vector<tarvex_cloud::shares::records::ShareGrant>>(&dialog.grants);
    // ASSERT, since the next line reads through the pointer, which is null while the grants are
    // anything but a loaded list.
    ASSERT_NE(grants, nullptr);
    EXPECT_TRUE(grants->empty()) << "the revoked grant does not come back";
    (void)f.send(ShareAtlas{folder_share::GrantsLoaded{std::vector{row}, 4}});
    // Fetched again because the accepted list may have replaced what the pointer refers to. The
    // row dropped with number 2 is taken with number 4, so it was the number that decided and not
    // the content.
    grants = std::get_if<std::vector<tarvex_cloud::shares::records::ShareGrant>>(&dialog.grants);
    ASSERT_NE(grants, nullptr);
    EXPECT_EQ(grants->size(), 1U);
}

TEST(MapEditorFolderShareDialog, ARevokeIsConfirmedFirstAndItsRefusalKeepsTheRows) {
    SharingFixture f;
    f.server.route(
        "GET", "/shares",
        json_reply(200,
                   data("[" + grant_json(kGrant, R"("atlas_id":")" + id(kCaves) + "\"") + "]")));
    // The server refuses the revoke although the grant is still listed.
    f.server.route("DELETE", "/shares/" + id(kGrant), json_reply(404, R"({"error":"gone"})"));
    (void)f.run(f.send(OpenShareAtlas{kCaves}));
    const auto& dialog = std::get<FolderShareDialog>(*f.state.dialog);
    EXPECT_TRUE(f.send(ShareAtlas{folder_share::ConfirmRevoke{}}).task.is_none())
        << "nothing to confirm";
    (void)f.send(ShareAtlas{folder_share::Revoke{kGrant}});
    // Revoking takes two messages: Revoke only names the grant and opens the question, and
    // ConfirmRevoke starts the request. A second confirm while that request is pending starts
    // nothing.
    const Update revoking = f.send(ShareAtlas{folder_share::ConfirmRevoke{}});
    EXPECT_TRUE(dialog.revoking);
    EXPECT_TRUE(f.send(ShareAtlas{folder_share::ConfirmRevoke{}}).task.is_none());
    (void)f.run(revoking);
    // The refusal closes the question and ends the pending state, so a new revoke can be started,
    // and the reason goes into a notice beside the grants.
    EXPECT_FALSE(dialog.revoking);
    EXPECT_FALSE(dialog.revoke_confirm.has_value());
    EXPECT_EQ(dialog.grants_notice, "Couldn't revoke \u2014 the grant may already be gone.");
    // No new listing is run after the refusal, so this row is the one loaded on opening: the
    // dialog did not remove it ahead of the answer.
    EXPECT_EQ(
        std::get<std::vector<tarvex_cloud::shares::records::ShareGrant>>(dialog.grants).size(), 1U);
}

TEST(MapEditorSharing, FriendsAreFoundByAnyPartOfTheirLabelIgnoringCase) {
    const FriendView alice{.user_id = kAlice, .nickname = "alice"};
    const FriendView malik{.user_id = kBob, .nickname = "Malik"};
    const FriendView nameless{.user_id = kBob};
    struct Case {
        const char* filter;
        const FriendView* friend_view;
        bool listed;
    };
    // A filter of spaces lists everyone. " ALI " is trimmed and lower-cased to "ali", which starts
    // "alice" and lies inside "malik". Without a nickname the label is the id, so digits of Bob's
    // id find him.
    const Case cases[] = {
        {"   ", &alice, true},  {" ALI ", &alice, true},       {" ALI ", &malik, true},
        {"bob", &malik, false}, {"00000022", &nameless, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(friend_matches_filter(*c.friend_view, c.filter), c.listed)
            << c.filter << " " << friend_label(*c.friend_view);
    }
    // The capital accented letter is not ASCII, so ASCII lower-casing would leave it alone: the
    // first filter would still match, but the second, typed in lower case, would not.
    const FriendView zoe{.user_id = kAlice, .nickname = "\u00c9lodie"};
    EXPECT_TRUE(friend_matches_filter(zoe, "\u00c9LO")) << "full Unicode lower-casing";
    EXPECT_TRUE(friend_matches_filter(zoe, "\u00e9lo"));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::sharing_test
