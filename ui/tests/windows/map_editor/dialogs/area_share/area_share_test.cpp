/*
 * Exercises the dialog for sharing an area, first its update logic and then its view. The update
 * tests send messages to a fixture with canned HTTP replies; send hands back the started task
 * unrun, and run carries it out and feeds the answers in, so a test can look at the dialog between
 * the two. Results are read from the dialog state, the task names and the request bodies the
 * server recorded. A route must be set before the task that asks for it runs, and setting it again
 * replaces the reply. The view tests need no server: they fill a dialog by hand, render it and
 * search the tree by element id and text.
 */
#include "element/inspect.hpp"
#include "map/map_json.hpp"
#include "support/log_lines.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/dialogs/area_share/update.hpp"
#include "windows/map_editor/dialogs/area_share/view.hpp"
#include "windows/map_editor/dialogs/cloud_editor_fixture.hpp"
#include "windows/map_editor/dialogs/view.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs::area_share_test {

using tarvex_ui::testing::editor_look;

namespace {

using tarvex_testing::json_reply;
using ::testing::AllOf;
using testing::area_record;
using ::testing::Contains;
using testing::data;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;
using testing::room_at;
using ::testing::StartsWith;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;
namespace records = tarvex_cloud::shares::records;

// The same helper makes the ids of areas, atlases, users and grants, so only the distinct numbers
// reveal a mix-up between them.
const AreaId kTown = testing::area_id(1);
const AtlasId kCaves = testing::area_id(0x11);
const UserId kSelf = testing::area_id(0x20);
const UserId kAlice = testing::area_id(0x21);
const UserId kBob = testing::area_id(0x22);
const UserId kOwner = testing::area_id(0x23);
const UserId kGrant = testing::area_id(0x31);
const UserId kReshare = testing::area_id(0x32);

std::string id(const tarvex_platform::uuid::Uuid& uuid) { return testing::id_text(uuid); }
std::string quoted(const tarvex_platform::uuid::Uuid& uuid) { return "\"" + id(uuid) + "\""; }

// One node of the town's grant tree, as the service lists it.
struct Node {
    // The defaults describe a grant from the user to alice, so a test names only what differs.
    // Designated initializers must follow the order of these members.
    UserId grant;
    UserId grantee = kAlice;
    UserId grantor = kSelf;
    UserId owner = kSelf;
    // Unset for a grant at the root of the tree. The depth below is not worked out from it, so a
    // child node has to set both.
    std::optional<UserId> parent{};
    std::optional<std::string> nickname{};
    bool reshare = false;
    int depth = 0;
};

// A missing parent is written as null, while a missing nickname leaves its key out altogether. The
// nickname is put between quotes as it stands, so it must not need JSON escaping.
std::string node_json(const Node& node) {
    return R"({"id":)" + quoted(node.grant) + R"(,"owner_id":)" + quoted(node.owner) +
           R"(,"grantor_id":)" + quoted(node.grantor) + R"(,"grantee_id":)" + quoted(node.grantee) +
           R"(,"area_id":)" + quoted(kTown) + R"(,"can_edit":true,"can_reshare":)" +
           (node.reshare ? "true" : "false") +
           R"(,"can_copy":false,"include_secrets":false,"parent_grant_id":)" +
           (node.parent ? quoted(*node.parent) : "null") +
           R"(,"created_at":"2026-01-02T03:04:05Z","updated_at":"2026-01-02T03:04:05Z","depth":)" +
           std::to_string(node.depth) +
           (node.nickname ? R"(,"grantee_nickname":")" + *node.nickname + "\"" : "") + "}";
}

std::string tree_json(const std::vector<Node>& nodes) {
    std::string json = "[";
    for (const Node& node : nodes) {
        // The text is longer than the opening bracket once a node has been added, so commas come
        // only between nodes and an empty list gives [].
        if (json.size() > 1) json += ",";
        json += node_json(node);
    }
    return data(json + "]");
}

std::string tree_path() { return "/areas/" + id(kTown) + "/shares"; }

// A signed-in user (kSelf) whose friends are alice and a nameless bob; the town, in the caves
// atlas, is shown on servers "ice" (its atlas's) and "other" (its own).
struct AreaShareFixture : testing::CloudEditorFixture {
    // Without an access record the town counts as the user's own. Tests pass one to make the user
    // a re-sharer or someone who may only copy.
    explicit AreaShareFixture(std::optional<map::AreaAccess> access = std::nullopt) {
        tarvex_cloud::account::records::CloudAccountSnapshot signed_in;
        signed_in.signed_in = true;
        signed_in.account = tarvex_records::settings::AccountInfo{.user_id = kSelf};
        state.cloud.account.publish(signed_in);
        // The state keeps its own loaded account beside the published one, so it is loaded again
        // after publishing.
        state.account = state.cloud.account.load();
        map::AreaWithDetails town = area_record(kTown, "Town", {room_at(1, 0, 0)});
        town.area.atlas_id = kCaves;
        town.area.access = access;
        town.area.owner_nickname = "olga";
        put(town);
        (void)show(kTown);
        tarvex_records::server_config::ServerEntry ice{.name = "ice", .dir = {}, .config = {}};
        // The mixed case is deliberate input: the dialog is expected to offer this host as
        // ice.example.
        ice.config.host = "Ice.Example";
        tarvex_records::server_config::ServerEntry other{.name = "other", .dir = {}, .config = {}};
        other.config.host = "other.example";
        state.servers = {ice, other};
        // Both the atlas and the town name a server, and different ones, so a test can tell which
        // of the two scopes the dialog used.
        state.map_scopes.atlases[kCaves].entries = {"ice"};
        state.map_scopes.areas[kTown].entries = {"other"};
        // Bob's entry has no nickname key, which makes his id the only label he can be shown with.
        server.route("GET", "/friends",
                     json_reply(200, data(R"([{"user_id":)" + quoted(kAlice) +
                                          R"(,"nickname":"alice","since":"2026-01-02T03:04:05Z"},)"
                                          R"({"user_id":)" +
                                          quoted(kBob) + R"(,"since":"2026-01-02T03:04:05Z"}])")));
        server.route("GET", tree_path(),
                     json_reply(200, tree_json({{.grant = kGrant, .nickname = "alice"}})));
        // Two rooms, one exit and one label, which the dialog counts as 2 rooms, 1 exit and 1
        // other.
        server.route("GET", "/areas/" + id(kTown) + "/secrets",
                     json_reply(200, data(R"([{"kind":"room","room_number":1},)"
                                          R"({"kind":"room","room_number":2},)"
                                          R"({"kind":"exit","id":)" +
                                          quoted(kReshare) + R"(},{"kind":"label","id":)" +
                                          quoted(kGrant) + "}]")));
    }

    // The share dialog must be open: std::get throws if another kind is, and an empty state.dialog
    // must not be dereferenced.
    AreaShareDialog& dialog() { return std::get<AreaShareDialog>(*state.dialog); }
    // Only delivers the message. The task in the returned Update does nothing until it is passed
    // to run.
    Update share(AreaShareMessage message) { return send(AreaShare{std::move(message)}); }
    // Opens the dialog and also runs its loads, so friends, grants and, for an owner, the secrets
    // have been answered on return.
    void open() { (void)run(send(OpenAreaShare{})); }
};

TEST(MapEditorAreaShareDialog, OpensOnlyForTheOwnerOrAReSharerAndLoadsWhatTheyMaySee) {
    struct Case {
        const char* name;
        std::optional<map::AreaAccess> access;
        bool opens;
        bool owner;
        std::vector<std::string> loads;
    };
    // An owner loads three lists. A re-sharer does not ask for the secrets, and the right to copy
    // alone neither opens the dialog nor sends a request.
    const Case cases[] = {
        {"an own map",
         std::nullopt,
         true,
         true,
         {"map editor: list friends", "map editor: list area shares", "map editor: list secrets"}},
        {"an owner's record",
         map::AreaAccess{.is_owner = true},
         true,
         true,
         {"map editor: list friends", "map editor: list area shares", "map editor: list secrets"}},
        {"a re-share",
         map::AreaAccess{.can_reshare = true},
         true,
         false,
         {"map editor: list friends", "map editor: list area shares"}},
        {"a map to copy only", map::AreaAccess{.can_copy = true}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaShareFixture f(c.access);
        // Sent but not yet run, so the names of the started loads can be compared before an answer
        // comes in.
        const Update opened = f.send(OpenAreaShare{});
        EXPECT_EQ(opened.task.names(), c.loads);
        if (!c.opens) {
            EXPECT_FALSE(f.state.dialog);
            continue;
        }
        // The reference is read again after the loads have run, and then shows what the answers
        // put into the same dialog.
        const AreaShareDialog& dialog = f.dialog();
        EXPECT_EQ(dialog.area_name, "Town");
        EXPECT_EQ(dialog.is_owner, c.owner);
        EXPECT_EQ(dialog.self_id, kSelf);
        EXPECT_EQ(dialog.owner_nickname, "olga");
        // A re-sharer gets no atlas id even though the town lies in the caves atlas.
        EXPECT_EQ(dialog.atlas_id, c.owner ? std::optional(kCaves) : std::nullopt)
            << "only the owner may share the atlas";
        ASSERT_EQ(dialog.servers.size(), 1U) << "the atlas's servers, not the map's own";
        EXPECT_EQ(dialog.servers[0].name, "ice.example");
        (void)f.run(opened);
        // std::get throws unless the friends have really loaded, so this checks the state as well
        // as the count.
        EXPECT_EQ(std::get<std::vector<FriendView>>(dialog.recipients.friends).size(), 2U);
        EXPECT_EQ(std::get<std::vector<records::GrantTreeNode>>(dialog.grants).size(), 1U);
        if (c.owner) {
            ASSERT_TRUE(dialog.secret_counts);
            EXPECT_EQ(dialog.secret_counts->rooms, 2U);
            EXPECT_EQ(dialog.secret_counts->exits, 1U);
            EXPECT_EQ(dialog.secret_counts->other, 1U);
        }
    }
    // With no area on show there is nothing to share, so the message neither opens a dialog nor
    // starts a task.
    testing::CloudEditorFixture nothing_shown;
    EXPECT_TRUE(nothing_shown.send(OpenAreaShare{}).task.is_none());
    EXPECT_FALSE(nothing_shown.state.dialog);
}

TEST(MapEditorAreaShareDialog, ASecretsFailureIsLoggedUnlessTheMapIsGoneOrNotTheUsers) {
    struct Case {
        std::uint16_t status;
        bool logged;
    };
    // 404 stays silent and 403 leaves a line in the log. In both cases the dialog opens without
    // secret counts.
    for (const Case c : {Case{404, false}, Case{403, true}}) {
        SCOPED_TRACE(c.status);
        AreaShareFixture f;
        // Replaces the fixture's good reply, so it has to come before the dialog is opened.
        f.server.route("GET", "/areas/" + id(kTown) + "/secrets",
                       json_reply(c.status, R"({"error":"no"})"));
        (void)tarvex_ui::testing::take_log_lines();
        f.open();
        EXPECT_FALSE(f.dialog().secret_counts);
        // The log was already taken once just before opening, so these lines stem from the
        // dialog's own loads.
        const auto lines = tarvex_ui::testing::take_log_lines();
        if (c.logged) {
            EXPECT_THAT(lines, Contains(AllOf(HasSubstr("tarvex_ui::windows::map_editor::modals"),
                                              HasSubstr("share dialog: secret count fetch failed: "
                                                        "Permission denied"))));
        } else {
            EXPECT_THAT(lines, Not(Contains(HasSubstr("secret count"))));
        }
    }
}

TEST(MapEditorAreaShareDialog, EachRecipientGetsTheScopeAndTheFlagsTheUserMayGive) {
    // The server's host is ticked from the start, so each body ends with it, in lower case.
    const std::string own_hints = R"(,"host_hints":["ice.example"]})";
    struct Case {
        const char* name;
        std::optional<map::AreaAccess> access;
        bool atlas_wide;
        std::string body;
    };
    // Bodies are compared as whole strings, so the order of the keys counts too. All cases send
    // the same messages and differ only in access and scope. The atlas scope turns the secrets
    // flag off, and a re-sharer who asks for the atlas, secrets and admin gets the plain area
    // scope with both flags false.
    const Case cases[] = {
        {"the owner, this map", std::nullopt, false,
         R"({"grantee_id":)" + quoted(kAlice) + R"(,"scope":{"area_id":)" + quoted(kTown) +
             R"(},"can_edit":false,"can_reshare":true,"can_copy":false,)"
             R"("include_secrets":true,"can_admin":true)" +
             own_hints},
        {"the owner, the atlas", std::nullopt, true,
         R"({"grantee_id":)" + quoted(kAlice) + R"(,"scope":{"atlas_id":)" + quoted(kCaves) +
             R"(},"can_edit":false,"can_reshare":true,"can_copy":false,)"
             R"("include_secrets":false,"can_admin":true)" +
             own_hints},
        {"a re-sharer", map::AreaAccess{.can_reshare = true}, true,
         R"({"grantee_id":)" + quoted(kAlice) + R"(,"scope":{"area_id":)" + quoted(kTown) +
             R"(},"can_edit":false,"can_reshare":true,"can_copy":false,)"
             R"("include_secrets":false,"can_admin":false)" +
             own_hints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaShareFixture f(c.access);
        // Every submission posts to this one path, whatever its scope; the scope travels in the
        // body.
        f.server.route("POST", "/shares", json_reply(201, data(node_json({.grant = kGrant}))));
        f.open();
        (void)f.share(area_share::SetFlag{ShareFlag::IncludeSecrets, true});
        (void)f.share(area_share::SetAtlasWide{c.atlas_wide});
        (void)f.share(area_share::SetFlag{ShareFlag::CanReshare, true});
        (void)f.share(area_share::SetFlag{ShareFlag::MakeAdmin, true});
        (void)f.share(area_share::ToggleRecipient{kAlice, true});
        (void)f.run(f.share(area_share::Share{}));
        // The secrets flag was set before the scope, so the atlas case proves that choosing the
        // atlas clears a flag already given. One element means one request for the one recipient.
        EXPECT_THAT(f.bodies("/shares"), ElementsAre(c.body));
    }

    AreaShareFixture f;
    f.open();
    (void)f.share(area_share::SetFlag{ShareFlag::IncludeSecrets, true});
    (void)f.share(area_share::SetAtlasWide{true});
    (void)f.share(area_share::SetAtlasWide{false});
    EXPECT_FALSE(f.dialog().flags.include_secrets) << "the atlas scope cleared it for good";
    (void)f.share(area_share::ToggleRecipient{testing::area_id(0x29), true});
    // The ticked id 0x29 belongs to neither alice nor bob. No recipient remains, so no request
    // starts and the dialog does not enter its sharing state.
    EXPECT_TRUE(f.share(area_share::Share{}).task.is_none()) << "nobody the friends list holds";
    EXPECT_FALSE(f.dialog().sharing);
}

TEST(MapEditorAreaShareDialog, ASubmissionReportsEachRecipientAndClosesOnlyWhenAllGotIt) {
    AreaShareFixture f;
    // Both recipients are posted to the same path, so the reply is chosen by looking for bob's id
    // in the body.
    f.server.route("POST", "/shares", [](const tarvex_testing::RecordedRequest& request) {
        if (request.body.find(id(kBob)) != std::string::npos) {
            return json_reply(404, R"({"error":"not a friend"})");
        }
        return json_reply(201, data(node_json({.grant = kGrant})));
    });
    (void)f.send(OpenAreaShare{});
    (void)f.share(area_share::ToggleRecipient{kAlice, true});
    // The dialog was opened without running its loads, so alice's tick cannot be matched to a
    // friend yet.
    EXPECT_TRUE(f.share(area_share::Share{}).task.is_none()) << "friends not loaded yet";
    (void)f.run(f.send(OpenAreaShare{}));
    (void)f.share(area_share::ToggleRecipient{kAlice, true});
    (void)f.share(area_share::ToggleRecipient{kBob, true});
    (void)f.share(area_share::ToggleServer{"ice.example", false});
    // Held back unrun, to see the dialog while the submission is on its way.
    const Update sharing = f.share(area_share::Share{});
    EXPECT_TRUE(f.dialog().sharing);
    EXPECT_TRUE(f.share(area_share::Share{}).task.is_none()) << "one submission at a time";
    const Update shared = f.run(sharing);
    const AreaShareDialog& dialog = f.dialog();
    ASSERT_EQ(dialog.share_results.size(), 2U);
    EXPECT_EQ(dialog.share_results[0].label, "alice");
    EXPECT_FALSE(dialog.share_results[0].error);
    // Bob has no nickname, so his result is labeled with his id.
    EXPECT_EQ(dialog.share_results[1].label, id(kBob));
    EXPECT_TRUE(dialog.share_results[1].error);
    EXPECT_FALSE(dialog.all_shared);
    // One success is enough to reload the grants, but no closing timer starts while a recipient
    // has failed.
    EXPECT_THAT(shared.task.names(), ElementsAre("map editor: list area shares"));
    EXPECT_THAT(f.bodies("/shares"), Not(Contains(HasSubstr("host_hints"))))
        << "no host disclosed, no hints at all";

    (void)f.share(area_share::ToggleRecipient{kBob, false});
    // Alice is still ticked from the first round, so with bob taken out this submission goes to
    // her alone and succeeds in full.
    const Update all = f.run(f.share(area_share::Share{}));
    EXPECT_TRUE(f.dialog().all_shared);
    // "after" is the timer that closes the dialog. It is not run here; the test sends its
    // AutoClose message itself.
    EXPECT_THAT(all.task.names(), ElementsAre("map editor: list area shares", "after"));
    (void)f.share(area_share::AutoClose{});
    EXPECT_FALSE(f.state.dialog);
}

TEST(MapEditorAreaShareDialog, ThePreviewShowsTheChosenAudienceOrTheWorstCase) {
    // The area as the chosen audience would receive it. It has another name than the user's copy,
    // so the preview shows which of the two it used.
    map::AreaWithDetails seen = area_record(kTown, "Town (theirs)", {room_at(1, 0, 0)});
    seen.properties = {{.name = "zone", .value = "x", .is_secret = false}};
    // Three kinds of link: a visible one with a name, a visible one without, and one the audience
    // cannot see. The last counts as unresolved and its name, Vault, must not appear in the list.
    seen.linked_areas = {
        {.to_area_id = kCaves, .name = "Caves", .to_area_token = {}, .visible = true},
        {.to_area_id = {}, .name = {}, .to_area_token = {}, .visible = true},
        {.to_area_id = {}, .name = "Vault", .to_area_token = {}, .visible = false}};
    const std::string preview_path = "/areas/" + id(kTown) + "/preview";
    AreaShareFixture f;
    // The reply is written by the map's own serializer, so the preview has to parse real area
    // text.
    f.server.route("GET", preview_path,
                   json_reply(200, data(map::map_to_text(seen, map::MapTextForm::Compact))));
    f.open();
    (void)f.run(f.share(area_share::Preview{}));
    // Points into the dialog's current preview, so it is used only until the next Preview message
    // replaces that.
    const auto* ready = std::get_if<AreaPreview>(&*f.dialog().preview);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->audience, "worst case (no grant)");
    EXPECT_EQ(ready->area_name, "Town (theirs)");
    EXPECT_EQ(ready->rooms, 1U);
    EXPECT_EQ(ready->properties, 1U);
    EXPECT_THAT(ready->linked_areas, ElementsAre("Caves", "(unnamed area)"));
    EXPECT_EQ(ready->unresolved_links, 1U);

    (void)f.share(area_share::SelectPreviewGrant{kGrant});
    (void)f.run(f.share(area_share::Preview{}));
    // The name comes from the grant list, where this grant carries alice's nickname.
    EXPECT_EQ(std::get<AreaPreview>(*f.dialog().preview).audience, "alice");
    std::vector<std::string> targets;
    for (const auto& request : f.server.requests()) {
        // The path is matched without the query, while the target keeps it, so the two requests
        // can be told apart by their share_id.
        if (request.path == preview_path) targets.push_back(request.target);
    }
    EXPECT_THAT(targets, ElementsAre(preview_path, preview_path + "?share_id=" + id(kGrant)));

    // A good reply with null data means the audience has no view of the area. It becomes a plain
    // notice and not a load failure.
    f.server.route("GET", preview_path, json_reply(200, R"({"data":null})"));
    const Update generating = f.share(area_share::Preview{});
    // The earlier preview gives way to the waiting state as soon as the request is started.
    EXPECT_TRUE(std::holds_alternative<PreviewGenerating>(*f.dialog().preview));
    (void)f.run(generating);
    EXPECT_EQ(std::get<PreviewNotice>(*f.dialog().preview).text,
              "This audience can't see this area at all.");
    // A refused request, unlike null data, ends in LoadFailed with the error's text.
    f.server.route("GET", preview_path, json_reply(403, R"({"error":"no"})"));
    (void)f.run(f.share(area_share::Preview{}));
    EXPECT_THAT(std::get<LoadFailed>(*f.dialog().preview).text, StartsWith("Permission denied"));

    (void)f.share(area_share::SelectPreviewGrant{kGrant});
    EXPECT_FALSE(f.dialog().preview_grant) << "the chosen grant again clears the choice";

    // Only an owner may preview. For a re-sharer the message starts no request and leaves no
    // waiting state behind.
    AreaShareFixture reshare(map::AreaAccess{.can_reshare = true});
    reshare.open();
    EXPECT_TRUE(reshare.share(area_share::Preview{}).task.is_none());
    EXPECT_FALSE(reshare.dialog().preview);
}

TEST(MapEditorAreaShareDialog, AGrantsFlagsAreChangedOnlyWhereTheUserMayAndOnlyAsChanged) {
    AreaShareFixture f;
    // Alice may re-share, and bob's grant hangs below hers, so the tree has one grant given by the
    // user and one that is a re-share.
    f.server.route(
        "GET", tree_path(),
        json_reply(200, tree_json({{.grant = kGrant, .nickname = "alice", .reshare = true},
                                   {.grant = kReshare,
                                    .grantee = kBob,
                                    .grantor = kAlice,
                                    .parent = kGrant,
                                    .depth = 1}})));
    const std::string patch = "/shares/" + id(kGrant);
    f.server.route("PATCH", patch, json_reply(404, R"({"error":"gone"})"));
    f.open();
    (void)f.share(area_share::EditFlags{testing::area_id(0x39)});
    EXPECT_FALSE(f.dialog().edit) << "no such grant";

    (void)f.share(area_share::EditFlags{kReshare});
    // The owner may edit a re-share, but its secrets and admin flags are locked, and a message
    // that tries to set a locked flag is ignored.
    ASSERT_TRUE(f.dialog().edit);
    EXPECT_FALSE(f.dialog().edit->secrets_editable) << "a re-share";
    EXPECT_FALSE(f.dialog().edit->admin_editable);
    (void)f.share(area_share::SetEditFlag{ShareFlag::IncludeSecrets, true});
    EXPECT_FALSE(f.dialog().edit->flags.include_secrets);

    (void)f.share(area_share::Revoke{kGrant});
    EXPECT_FALSE(f.dialog().edit) << "a revoke question ends the editing";
    (void)f.share(area_share::EditFlags{kGrant});
    // Editing and the revoke question exclude each other: starting either one drops the other.
    EXPECT_FALSE(f.dialog().revoke_confirm) << "and the editor ends the question";
    // Valid only until SaveEdit below, which destroys this edit because nothing was changed.
    const GrantFlagsEdit& edit = *f.dialog().edit;
    EXPECT_TRUE(edit.secrets_editable);
    EXPECT_TRUE(edit.admin_editable);
    EXPECT_TRUE(f.share(area_share::SaveEdit{}).task.is_none());
    EXPECT_FALSE(f.dialog().edit) << "nothing changed: closed without a request";

    (void)f.share(area_share::EditFlags{kGrant});
    (void)f.share(area_share::SetEditFlag{ShareFlag::CanReshare, false});
    (void)f.share(area_share::SetEditFlag{ShareFlag::MakeAdmin, true});
    const Update saving = f.share(area_share::SaveEdit{});
    // The editor stays open during the request and refuses a second save until the answer is in.
    EXPECT_TRUE(f.dialog().edit->saving);
    EXPECT_TRUE(f.share(area_share::SaveEdit{}).task.is_none()) << "one save at a time";
    (void)f.run(saving);
    // Only the flags that differ from the grant are sent. Re-share went from true to false and
    // admin was newly set, while can_edit, true in the grant and untouched, is left out.
    EXPECT_THAT(f.bodies(patch), ElementsAre(R"({"can_reshare":false,"can_admin":true})"));
    // A refusal ends the saving state but keeps the editor open with its message, so the user can
    // try again or cancel.
    EXPECT_FALSE(f.dialog().edit->saving);
    EXPECT_EQ(f.dialog().edit->error,
              "Couldn't update \u2014 the grant may be gone, or the change isn't allowed.");

    // A late answer for a grant no longer being edited changes nothing.
    (void)f.share(area_share::EditFlags{kReshare});
    (void)f.share(area_share::EditSaved{
        std::unexpected(tarvex_cloud::cloud_api::CloudError{
            .kind = tarvex_cloud::cloud_api::CloudError::NotFoundOrNoAccess{}}),
        kGrant});
    EXPECT_FALSE(f.dialog().edit->error);

    // From here the same save succeeds, which closes the editor instead of leaving an error in it.
    f.server.route("PATCH", patch, json_reply(200, data(node_json({.grant = kGrant}))));
    (void)f.share(area_share::EditFlags{kGrant});
    (void)f.share(area_share::SetEditFlag{ShareFlag::CanCopy, true});
    (void)f.run(f.share(area_share::SaveEdit{}));
    EXPECT_FALSE(f.dialog().edit);
    // The list also holds the earlier refused request, so only the last body belongs to this save.
    EXPECT_EQ(f.bodies(patch).back(), R"({"can_copy":true})");

    // A reload without the grant being edited, chosen or questioned drops all three.
    (void)f.share(area_share::EditFlags{kReshare});
    (void)f.share(area_share::SelectPreviewGrant{kReshare});
    // The new tree holds alice's grant alone, so the re-share being edited and previewed is gone
    // once Shared has triggered the reload.
    f.server.route("GET", tree_path(), json_reply(200, tree_json({{.grant = kGrant}})));
    (void)f.run(f.share(area_share::Shared{}));
    EXPECT_FALSE(f.dialog().edit);
    EXPECT_FALSE(f.dialog().preview_grant);
    // When the reload itself fails, the dialog reports it in a notice beside the list and does not
    // replace the list by an error.
    f.server.route("GET", tree_path(), json_reply(403, R"({"error":"no"})"));
    (void)f.run(f.share(area_share::Shared{}));
    EXPECT_THAT(f.dialog().grants_notice, Optional(StartsWith("Permission denied")));
    EXPECT_EQ(std::get<std::vector<records::GrantTreeNode>>(f.dialog().grants).size(), 1U)
        << "a failed reload keeps the rows";
}

TEST(MapEditorAreaShareDialog, ARevokeIsConfirmedOnceAndASuccessClearsThePreviewChoice) {
    AreaShareFixture f;
    const std::string revoke = "/shares/" + id(kGrant);
    // The first attempt is refused, to show what a failed revoke leaves as it was.
    f.server.route("DELETE", revoke, json_reply(404, R"({"error":"gone"})"));
    f.open();
    EXPECT_TRUE(f.share(area_share::ConfirmRevoke{}).task.is_none()) << "nothing asked";
    (void)f.share(area_share::SelectPreviewGrant{kGrant});
    (void)f.share(area_share::Revoke{kGrant});
    // Confirming starts the request and marks the dialog as busy. The question stays until the
    // answer comes.
    const Update revoking = f.share(area_share::ConfirmRevoke{});
    EXPECT_TRUE(f.dialog().revoking);
    EXPECT_TRUE(f.share(area_share::ConfirmRevoke{}).task.is_none()) << "one revoke at a time";
    EXPECT_THAT(f.run(revoking).task.names(), IsEmpty()) << "a refusal reloads nothing";
    EXPECT_FALSE(f.dialog().revoking);
    // The question is closed even after a refusal, so a new attempt has to ask again.
    EXPECT_FALSE(f.dialog().revoke_confirm);
    EXPECT_EQ(f.dialog().grants_notice, "Couldn't revoke \u2014 the grant may already be gone.");
    // The grant may still exist, so the preview keeps it as its choice.
    EXPECT_EQ(f.dialog().preview_grant, kGrant);

    // 204 is a success without a body, so the revoke must not depend on finding JSON in the reply.
    f.server.route("DELETE", revoke, tarvex_testing::HttpReply{.status = 204});
    f.server.route("GET", tree_path(), json_reply(200, tree_json({})));
    (void)f.share(area_share::Revoke{kGrant});
    // A success starts a reload of the grants. run would hand that task back unrun; finish carries
    // it out too, and the empty list and the cleared notice depend on it.
    f.finish(f.share(area_share::ConfirmRevoke{}));
    EXPECT_FALSE(f.dialog().preview_grant);
    EXPECT_FALSE(f.dialog().grants_notice) << "the reload cleared the notice";
    EXPECT_THAT(std::get<std::vector<records::GrantTreeNode>>(f.dialog().grants), IsEmpty());
}

TEST(MapEditorAreaShareDialog, AnswersAfterTheDialogClosedOrWasReplacedAreDropped) {
    AreaShareFixture f;
    // The loads are started here but run only after the dialog was closed, so their answers find
    // nothing to fill in and must not open it again.
    const Update opened = f.send(OpenAreaShare{});
    (void)f.send(CloseDialog{});
    (void)f.run(opened);
    EXPECT_FALSE(f.state.dialog);

    f.open();
    (void)f.share(area_share::ToggleRecipient{kAlice, true});
    f.server.route("POST", "/shares", json_reply(201, data(node_json({.grant = kGrant}))));
    (void)f.run(f.share(area_share::Share{}));
    // All recipients got the share, so the closing timer is now pending when the dialog is closed
    // by hand and another one opened.
    EXPECT_TRUE(f.dialog().all_shared);
    (void)f.send(CloseDialog{});
    (void)f.run(f.send(OpenShareAtlas{kCaves}));
    (void)f.share(area_share::AutoClose{});
    EXPECT_TRUE(std::holds_alternative<FolderShareDialog>(*f.state.dialog))
        << "the map dialog's timer does not close another dialog";

    f.open();
    // Leaving for the secrets replaces the share dialog with another kind, which starts its own
    // load of the list.
    const Update review = f.share(area_share::ReviewSecrets{});
    const auto& secrets = std::get<SecretsDialog>(*f.state.dialog);
    EXPECT_EQ(secrets.area_id, kTown);
    EXPECT_THAT(review.task.names(), ElementsAre("map editor: list secrets"));

    // A grant list asked before a later one (before a revoke, say) is dropped if it comes last.
    f.open();
    // The number in GrantsLoaded gives the order of asking. Here 9 is delivered before 8, so the
    // list with a grant is outdated and dropped. 9 also has to be above the number open used, or
    // the empty list itself would be dropped and the fixture's row would remain.
    records::GrantTreeNode granted;
    granted.grant.id = kGrant;
    (void)f.share(area_share::GrantsLoaded{std::vector<records::GrantTreeNode>{}, 9});
    (void)f.share(area_share::GrantsLoaded{std::vector{granted}, 8});
    const auto* grants = std::get_if<std::vector<records::GrantTreeNode>>(&f.dialog().grants);
    ASSERT_NE(grants, nullptr);
    EXPECT_TRUE(grants->empty());
}

// The dialog as the owner sees it once everything has loaded.
AreaShareDialog loaded_dialog() {
    // No secret counts and no preview are set. Tests that need them add them, since the view
    // treats an absent count differently from a count of zero.
    AreaShareDialog dialog;
    dialog.area_name = "Town";
    dialog.area_id = kTown;
    dialog.is_owner = true;
    dialog.self_id = kSelf;
    dialog.atlas_id = kCaves;
    dialog.recipients.friends = std::vector<FriendView>{{.user_id = kAlice, .nickname = "alice"}};
    // An empty vector says that the list has loaded and nobody has a grant.
    dialog.grants = std::vector<records::GrantTreeNode>{};
    return dialog;
}

// An element that can be pressed carries the message it would send, so having one stands for being
// enabled.
bool enabled(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).message().has_value();
}
// Asks which message ticking the box would send; a disabled checkbox gives none.
bool togglable(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).toggle(true).has_value();
}

TEST(MapEditorAreaShareView, ScopePermissionsAndSecretsFollowOwnershipAndScope) {
    struct Case {
        const char* name;
        bool owner;
        bool atlas_wide;
        bool secrets_enabled;
        const char* note;
    };
    // A null note means that neither explanation may appear. The two locked cases differ in their
    // reason, so each has its own text.
    const Case cases[] = {
        {"the owner, this map", true, false, true, nullptr},
        {"the owner, the atlas", true, true, false,
         "Secrets never ride along on atlas-wide shares \u2014 share the area directly to "
         "include them."},
        {"a re-sharer", false, false, false, "Only the map's owner can share its secrets."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaShareDialog dialog = loaded_dialog();
        dialog.is_owner = c.owner;
        // Matches what opening the dialog does for a re-sharer, who gets no atlas id.
        if (!c.owner) dialog.atlas_id.reset();
        dialog.atlas_wide = c.atlas_wide;
        // Set even where secrets are locked, so the view has to show the box unchecked by itself
        // and cannot rely on the state having been cleared.
        dialog.flags.include_secrets = true;
        const auto tree = map_editor_dialog_view(dialog, editor_look());
        const auto texts = element::texts(tree);
        EXPECT_THAT(texts, Contains("Share \u201cTown\u201d"));
        EXPECT_EQ(static_cast<bool>(element::find_by_id(tree, "map-editor-share-scope-atlas")),
                  c.owner);
        const auto secrets = element::find_by_id(tree, "map-editor-share-include-secrets");
        EXPECT_EQ(togglable(tree, "map-editor-share-include-secrets"), c.secrets_enabled);
        EXPECT_EQ(secrets.props<element::CheckboxProps>()->checked, c.secrets_enabled)
            << "disabled means unchecked";
        for (const char* note : {"Secrets never ride along on atlas-wide shares \u2014 share the "
                                 "area directly to include them.",
                                 "Only the map's owner can share its secrets."}) {
            // Both notes are tried in each case, so the wrong one showing up fails as well. The
            // comparison goes through std::string because two char pointers would compare
            // addresses.
            EXPECT_EQ(std::ranges::count(texts, note),
                      c.note != nullptr && note == std::string(c.note) ? 1 : 0);
        }
        EXPECT_EQ(static_cast<bool>(element::find_by_id(tree, "map-editor-share-make-admin")),
                  c.owner);
        EXPECT_EQ(static_cast<bool>(element::find_by_id(tree, "map-editor-share-preview")),
                  c.owner);
        EXPECT_THAT(texts, Contains(StartsWith("Marking something secret AFTER sharing")));
        EXPECT_FALSE(enabled(tree, "map-editor-share-share")) << "nobody chosen";
    }

    AreaShareDialog dialog = loaded_dialog();
    auto tree = map_editor_dialog_view(dialog, editor_look());
    // select returns the message that choosing this scope would send, without sending it.
    const auto picked = element::find_by_id(tree, "map-editor-share-scope-atlas").select();
    ASSERT_TRUE(picked);
    EXPECT_TRUE(testing::message_of<area_share::SetAtlasWide>(*picked).atlas_wide);
    // All counts zero is a known result: the view says that nothing is secret and offers no button
    // to look at secrets. With the counts unset it could not claim that.
    dialog.secret_counts = SecretCounts{};
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_THAT(
        element::texts(tree),
        Contains("Nothing in this area is marked secret \u2014 everything will be shared."));
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-share-review-secrets"));
    // One secret of any kind is enough to bring the button back. The zero counts are still spelled
    // out in the sentence.
    dialog.secret_counts = SecretCounts{.rooms = 0, .exits = 0, .other = 1};
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_THAT(element::texts(tree),
                Contains("0 secret rooms, 0 secret exits, 1 secret notes/labels/shapes will NOT be "
                         "shared."));
    EXPECT_TRUE(enabled(tree, "map-editor-share-review-secrets"));

    // A recipient is chosen, so only the running submission can be what disables the share button.
    dialog.recipients.selected = {kAlice};
    dialog.sharing = true;
    tree = map_editor_dialog_view(dialog, editor_look());
    const auto share = element::find_by_id(tree, "map-editor-share-share");
    EXPECT_EQ(share.text(), "Sharing\u2026");
    EXPECT_FALSE(share.message());
}

TEST(MapEditorAreaShareView, ThePreviewPanelShowsItsStateAndTheCountsAsDigits) {
    AreaShareDialog dialog = loaded_dialog();
    dialog.preview = PreviewGenerating{};
    auto tree = map_editor_dialog_view(dialog, editor_look());
    // Only one preview is generated at a time, so the button is disabled until the result is
    // there.
    EXPECT_FALSE(enabled(tree, "map-editor-share-preview"));
    EXPECT_THAT(element::texts(tree),
                Contains("previews the worst case (select a grant below to preview it)"));
    EXPECT_THAT(element::texts(tree), Contains("Generating preview\u2026"));

    // With a grant chosen the hint must change from the worst case to that grant. The seven-digit
    // room count shows that no thousands separators are put in.
    dialog.preview_grant = kGrant;
    dialog.preview = AreaPreview{.audience = "alice",
                                 .area_name = "Town",
                                 .linked_areas = {},
                                 .rooms = 1234567,
                                 .exits = 0,
                                 .labels = 0,
                                 .shapes = 0,
                                 .properties = 0,
                                 .unresolved_links = 2};
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_TRUE(enabled(tree, "map-editor-share-preview"));
    const auto texts = element::texts(tree);
    EXPECT_THAT(texts, Contains("previews the selected grant below"));
    const auto first = std::ranges::find(texts, "Previewing as alice");
    ASSERT_NE(first, texts.end());
    // Guards the range taken next, which would otherwise run past the end. The 14 texts are the
    // heading, the area name, five label and count pairs, the links heading and one link line: 1 +
    // 1 + 10 + 1 + 1.
    ASSERT_GE(texts.end() - first, 14);
    EXPECT_THAT(std::vector<std::string>(first, first + 14),
                ElementsAre("Previewing as alice", "Appears as: \u201cTown\u201d", "Rooms visible",
                            "1234567", "Exits visible", "0", "Labels visible", "0",
                            "Shapes visible", "0", "Properties visible", "0",
                            "Linked areas, as they see them:",
                            "\u2192 2 link(s) resolve to \u201cUnknown map\u201d"));

    // With no named links and none unresolved, the links section has nothing to list and its
    // heading goes too.
    std::get<AreaPreview>(*dialog.preview).unresolved_links = 0;
    EXPECT_THAT(element::texts(map_editor_dialog_view(dialog, editor_look())),
                Not(Contains("Linked areas, as they see them:")));
    // The preview is still in the state, but the panel and its hint belong to the owner and
    // disappear for anyone else.
    dialog.is_owner = false;
    const auto others = element::texts(map_editor_dialog_view(dialog, editor_look()));
    EXPECT_THAT(others, Not(Contains("Previewing as alice")));
    EXPECT_THAT(others, Not(Contains("previews the selected grant below")));
}

// A root-style grant without rights, from the owner to bob. Bob has no nickname in these trees, so
// his id must be shown.
records::GrantTreeNode tree_node(std::uint8_t grant, std::int32_t depth) {
    records::GrantTreeNode node;
    node.grant.id = testing::area_id(grant);
    node.grant.grantee_id = kBob;
    node.grant.grantor_id = kOwner;
    node.depth = depth;
    return node;
}

TEST(MapEditorAreaShareView, TheSharedWithListShowsTheTreeWithItsRightsOriginsAndBlocks) {
    // "view" appears only when no other right is held. The atlas mark is a suffix, added whatever
    // the rights before it are.
    records::ShareGrant rights;
    EXPECT_EQ(grant_rights_text(rights), "view");
    rights.can_admin = true;
    EXPECT_EQ(grant_rights_text(rights), "admin") << "an admin is more than a viewer";
    rights.atlas_id = kCaves;
    EXPECT_EQ(grant_rights_text(rights), "admin (atlas)");
    rights = {};
    rights.atlas_id = kCaves;
    EXPECT_EQ(grant_rights_text(rights), "view (atlas)");
    rights = {};
    rights.can_edit = rights.can_reshare = rights.can_copy = rights.include_secrets = true;
    EXPECT_EQ(grant_rights_text(rights), "edit \u00b7 re-share \u00b7 copy \u00b7 secrets");
    rights.can_admin = true;
    EXPECT_EQ(grant_rights_text(rights),
              "edit \u00b7 re-share \u00b7 copy \u00b7 secrets \u00b7 admin");

    AreaShareDialog dialog = loaded_dialog();
    // The key is the id of a grant, not of a user: a re-share is named after the recipient of its
    // parent grant, which is kGrant in the cases below.
    const std::map<UserId, std::string> nicknames{{kGrant, "alice"}};
    struct Origin {
        const char* name;
        bool owner;
        UserId grantor;
        std::optional<UserId> parent;
        std::optional<std::string> owner_nickname;
        const char* text;
    };
    // The order of the checks matters. The first case has a parent grant but was given by the
    // user, and that wins over "via". In the third the grantor is not the user's own id, yet the
    // dialog belongs to the owner, so it still reads "shared by you". The last two fall back to
    // the owner's nickname or, without one, a general phrase.
    const Origin origins[] = {
        {"the user gave it", false, kSelf, kGrant, "olga", "shared by you"},
        {"a re-share", false, kAlice, kGrant, "olga", "via alice"},
        {"the owner's own map", true, kOwner, std::nullopt, std::nullopt, "shared by you"},
        {"the owner's, named", false, kOwner, std::nullopt, "olga", "shared by olga"},
        {"the owner's, unnamed", false, kOwner, std::nullopt, std::nullopt, "shared by the owner"},
    };
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.name);
        records::ShareGrant grant;
        grant.grantor_id = o.grantor;
        grant.parent_grant_id = o.parent;
        dialog.is_owner = o.owner;
        dialog.owner_nickname = o.owner_nickname;
        EXPECT_EQ(grant_origin_text(grant, dialog, nicknames), o.text);
    }

    dialog.is_owner = false;
    // The one row given by the user. Without being the owner, that is what allows editing it.
    records::GrantTreeNode mine = tree_node(0x41, 2);
    mine.grant.grantor_id = kSelf;
    mine.grant.can_reshare = true;
    // The depths -1, 2 and 40 cover a value below the range, a normal one and one far beyond it.
    dialog.grants =
        std::vector<records::GrantTreeNode>{tree_node(0x40, -1), mine, tree_node(0x42, 40)};
    // Re-share is on in the grant but off in the edit, which brings up the warning about what
    // follows from it. The error and the saving state are set together so that one rendering shows
    // both.
    dialog.edit = GrantFlagsEdit{.grant = mine.grant,
                                 .error = "Refused",
                                 .grant_id = mine.grant.id,
                                 .flags = {.can_reshare = false, .include_secrets = true},
                                 .secrets_editable = false,
                                 .admin_editable = false,
                                 .saving = true};
    auto tree = map_editor_dialog_view(dialog, editor_look());
    // Captures the tree by reference and reads the width of the line's first child, the spacer
    // that indents the row.
    const auto indent = [&](std::uint8_t grant) {
        return element::find_by_id(tree, "map-editor-share-line-" + id(testing::area_id(grant)))
            .children()
            .front()
            .node()
            ->width;
    };
    // Depth 2 gives 32, so a level is 16 wide. -1 is held at 0, and 40 stops at 192, which is 12
    // levels, so that a deep tree does not push its rows out of view.
    EXPECT_EQ(indent(0x40), element::Length::fixed(0));
    EXPECT_EQ(indent(0x41), element::Length::fixed(32));
    EXPECT_EQ(indent(0x42), element::Length::fixed(192));
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-share-edit-" + id(testing::area_id(0x40))))
        << "neither the owner nor the grantor";
    EXPECT_TRUE(enabled(tree, "map-editor-share-edit-" + id(mine.grant.id)));
    EXPECT_THAT(element::texts(tree), Contains(id(kBob))) << "no nickname: the id";
    const auto secrets = element::find_by_id(tree, "map-editor-share-edit-flag-secrets");
    // Unlike the share form, where a locked box is shown unchecked, the editor shows the value the
    // grant has and only refuses to change it.
    EXPECT_TRUE(secrets.props<element::CheckboxProps>()->checked);
    EXPECT_FALSE(secrets.toggle(false)) << "not the user's to change";
    const auto texts = element::texts(tree);
    EXPECT_THAT(texts, Contains("Removing re-share also revokes everything they re-shared."));
    EXPECT_THAT(texts, Contains("Refused"));
    const auto save = element::find_by_id(tree, "map-editor-share-edit-save");
    EXPECT_EQ(save.text(), "Saving\u2026");
    EXPECT_FALSE(save.message());
    // Cancel stays available while a save is running.
    EXPECT_TRUE(enabled(tree, "map-editor-share-edit-cancel"));

    // The editor is dropped before the question is set, in line with the update logic, which never
    // keeps both.
    dialog.edit.reset();
    // Being atlas-wide makes the question warn that more than this one area is lost.
    mine.grant.atlas_id = kCaves;
    dialog.grants = std::vector<records::GrantTreeNode>{mine};
    dialog.revoke_confirm = mine.grant.id;
    dialog.revoking = true;
    tree = map_editor_dialog_view(dialog, editor_look());
    EXPECT_THAT(element::texts(tree),
                Contains("This is an atlas-wide grant \u2014 revoking ends their access to every "
                         "area in the atlas."));
    EXPECT_EQ(element::find_by_id(tree, "map-editor-share-revoke-confirm").text(),
              "Revoking\u2026");
    EXPECT_FALSE(enabled(tree, "map-editor-share-revoke-confirm"));
    // As in the editor, only the confirming button is blocked while the request runs.
    EXPECT_TRUE(enabled(tree, "map-editor-share-revoke-cancel"));

    // The revoke question still names a grant that is no longer listed. The view has to cope with
    // that and show the text for an empty list.
    dialog.grants = std::vector<records::GrantTreeNode>{};
    EXPECT_THAT(element::texts(map_editor_dialog_view(dialog, editor_look())),
                Contains("Not shared with anyone yet."));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::area_share_test
