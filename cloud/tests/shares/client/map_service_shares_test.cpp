/*
 * Runs the sharing, secret-mark and area-copy calls over HTTP against an in-process map service,
 * switching between three accounts by token. Each test starts with one area owned by "me" and
 * builds up grants step by step, so later checks rely on the rights given or withheld earlier.
 * Results are checked through the calls' own replies and, where the stored state matters, by
 * looking into the service directly. The first test follows grants from creation to revocation,
 * and the second follows secrets through listing, preview and copying.
 */
#include "cloud_api/account_client.hpp"
#include "cloud_api/await_now.hpp"
#include "map_service/map_service.hpp"
#include "shares/client/secret_mark_calls.hpp"
#include "shares/client/share_calls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvex_cloud::shares::client::map_service_shares_test {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::outcome;
using tarvex_testing::services::MapService;

records::Uuid uuid(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

const map::AreaId kArea = uuid("67e55044-10b1-426f-9247-bb680e5fe0c8");
const records::Uuid kFriend = uuid("0f4a2b3c-0000-4000-8000-0000000000f1");
const records::Uuid kOther = uuid("0f4a2b3c-0000-4000-8000-0000000000f2");

// An own area of two rooms, the second secret with a secret exit and property, one secret
// label.
map::AreaWithDetails own_area() {
    // The revision starts at 3, so a later change can be seen as 4. Four things are marked secret:
    // the exit, the vault, its property and the label.
    map::AreaWithDetails area;
    area.area.id = kArea;
    area.area.name = "Keep";
    area.area.rev = 3;
    map::RoomWithDetails gate;
    gate.room_number = 1;
    // The exit leads to a room of the same area, which is the kind of link that a copy has to
    // redirect to itself.
    gate.exits.push_back(map::Exit{.id = uuid("00000000-0000-4000-8000-0000000000e1"),
                                   .to_area_id = kArea,
                                   .to_room_number = 2,
                                   .is_secret = true});
    map::RoomWithDetails vault;
    vault.room_number = 2;
    vault.is_secret = true;
    vault.properties.push_back({.name = "loot", .value = "gold", .is_secret = true});
    // The order matters to the preview checks, which take the gate as rooms[0] and the vault as
    // rooms[1].
    area.rooms = {gate, vault};
    area.labels.push_back(map::Label{.id = uuid("00000000-0000-4000-8000-0000000000a1")});
    area.labels.back().is_secret = true;
    return area;
}

// The share, secret and copy calls against the map service's stand-in, as three accounts.
class MapServiceSharesTest : public ::testing::Test {
protected:
    // The first argument is the token that as() later sends, and the last is the nickname shown in
    // the grant tree. "me" is not added here because the service is constructed with it.
    MapServiceSharesTest() {
        service_.add_user("friend", kFriend, "Ranger");
        service_.add_user("other", kOther, "Scout");
        service_.put(own_area());
    }

    // Each call builds a client with its own credential slot, so switching accounts in one test
    // cannot leak a token from one to the next.
    cloud_api::CloudApiClient as(const std::string& token) const {
        return cloud_api::cloud_api_client_new(
            server_.url("/"), cloud_api::CredentialSlot(cloud_api::CloudCredential{token}));
    }

    // Must stay above service_, which takes the server in its initializer and is destroyed before
    // it.
    tarvex_testing::HttpServer server_;
    MapService service_{server_, "me"};
};

TEST_F(MapServiceSharesTest, GrantsFormATreeListedBothWaysChangedAndRevokedWithTheirChildren) {
    // The can_reshare right given here is what lets the friend pass the area on further down.
    auto given = await_now(shares_create_grant(
        as("me"),
        {.grantee_id = kFriend, .scope = records::AreaScope{kArea}, .can_reshare = true}));
    ASSERT_TRUE(given) << cloud_api::cloud_error_text(given.error());
    EXPECT_EQ(given->grantor_id, uuid(MapService::kDefaultUser));
    // The same grantee twice, and someone without a right re-sharing.
    EXPECT_EQ(outcome(await_now(shares_create_grant(
                  as("me"), {.grantee_id = kFriend, .scope = records::AreaScope{kArea}}))),
              "Name unavailable: already shared");
    // The other account has no grant yet. Only the refusal is checked, not its wording.
    EXPECT_NE(outcome(await_now(shares_create_grant(
                  as("other"), {.grantee_id = kFriend, .scope = records::AreaScope{kArea}}))),
              "ok");
    auto reshared = await_now(shares_create_grant(
        as("friend"), {.grantee_id = kOther, .scope = records::AreaScope{kArea}}));
    ASSERT_TRUE(reshared) << cloud_api::cloud_error_text(reshared.error());
    // The new grant hangs below the one the friend received. Its owner is still the area's owner,
    // although the friend gave it.
    EXPECT_EQ(reshared->parent_grant_id, given->id);
    EXPECT_EQ(reshared->owner_id, uuid(MapService::kDefaultUser));

    auto tree = await_now(shares_grant_tree(as("me"), kArea));
    ASSERT_TRUE(tree) << cloud_api::cloud_error_text(tree.error());
    // The parent comes before its child, and depth counts the steps from the owner's own grant: 0
    // for Ranger, 1 for Scout.
    ASSERT_EQ(tree->size(), 2U);
    EXPECT_EQ((*tree)[0].grantee_nickname, "Ranger");
    EXPECT_EQ((*tree)[0].depth, 0);
    EXPECT_EQ((*tree)[1].grantee_nickname, "Scout");
    EXPECT_EQ((*tree)[1].depth, 1);
    // The friend stands in the middle of the tree, so each direction must show exactly one grant:
    // the owner's as received, the re-share as given.
    auto received = await_now(shares_list(as("friend"), records::ShareDirection::Received));
    ASSERT_TRUE(received) << cloud_api::cloud_error_text(received.error());
    ASSERT_EQ(received->size(), 1U);
    EXPECT_EQ((*received)[0].grant.id, given->id);
    auto friend_gave = await_now(shares_list(as("friend"), records::ShareDirection::Given));
    ASSERT_TRUE(friend_gave);
    ASSERT_EQ(friend_gave->size(), 1U);
    EXPECT_EQ((*friend_gave)[0].grant.id, reshared->id);

    // Only can_admin is sent. The check on can_reshare shows that a right left out of the update
    // keeps its earlier value.
    auto changed = await_now(shares_update_grant(as("me"), given->id, {.can_admin = true}));
    ASSERT_TRUE(changed) << cloud_api::cloud_error_text(changed.error());
    EXPECT_TRUE(changed->can_admin);
    EXPECT_TRUE(changed->can_reshare);
    // Holding a grant further down the tree gives no right to revoke the one above it.
    EXPECT_EQ(outcome(await_now(shares_revoke(as("other"), given->id))), "Not found or no access");
    EXPECT_EQ(outcome(await_now(shares_revoke(as("me"), given->id))), "ok");
    // Revoking the upper grant must take the re-share with it, so none is left.
    EXPECT_TRUE(service_.grants().empty());

    // A folder's grant is the folder's owner's to give.
    EXPECT_EQ(outcome(await_now(shares_create_grant(
                  as("me"),
                  {.grantee_id = kFriend,
                   .scope = records::AtlasScope{uuid("00000000-0000-4000-8000-00000000a71a")}}))),
              "ok");
}

TEST_F(MapServiceSharesTest, SecretsPreviewsAndCopiesFollowTheMarksAndTheRights) {
    auto secrets = await_now(secret_entities_list(as("me"), kArea));
    ASSERT_TRUE(secrets) << cloud_api::cloud_error_text(secrets.error());
    std::vector<records::SecretEntityKind> kinds;
    for (const records::SecretEntity& entity : *secrets)
        kinds.push_back(entity.kind);
    // These are the four marks set in own_area, in the order the service lists them.
    EXPECT_EQ(kinds, (std::vector{records::SecretEntityKind::Exit, records::SecretEntityKind::Room,
                                  records::SecretEntityKind::RoomProperty,
                                  records::SecretEntityKind::Label}));
    // The friend has no grant at this point, so the area is reported as if it might not exist.
    EXPECT_EQ(outcome(await_now(secret_entities_list(as("friend"), kArea))),
              "Not found or no access");

    // Marks the service applies show in the list and raise the revision.
    auto marked = await_now(secret_marks_set(as("me"), kArea, {.secret = false, .rooms = {2}}));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->rooms, 1U);
    EXPECT_EQ(service_.area(kArea).area.rev, 4);
    EXPECT_EQ(await_now(secret_entities_list(as("me"), kArea))->size(), 3U);

    // Gives the right to copy but not to see secrets, which is what the copy checks below depend
    // on.
    auto grant = await_now(shares_create_grant(
        as("me"), {.grantee_id = kFriend, .scope = records::AreaScope{kArea}, .can_copy = true}));
    ASSERT_TRUE(grant);
    auto least = await_now(areas_preview(as("me"), kArea, records::LeastPrivileged{}));
    // Two checks in one: the call must succeed, and the value it returns, which can itself be
    // empty, must hold an area.
    ASSERT_TRUE(least && *least);
    EXPECT_TRUE((*least)->labels.empty());
    EXPECT_TRUE((*least)->rooms[0].exits.empty());
    // The vault's own mark was cleared above, but its loot property is still secret and stays
    // hidden.
    EXPECT_TRUE((*least)->rooms[1].properties.empty());
    auto mine = await_now(
        areas_preview(as("me"), kArea, records::UserAudience{uuid(MapService::kDefaultUser)}));
    ASSERT_TRUE(mine && *mine);
    // The same area seen as its owner still has the secret label, so the preview depends on the
    // audience asked for and not on the caller.
    EXPECT_EQ((*mine)->labels.size(), 1U);

    // This account has no grant in this test, so it may not copy.
    EXPECT_EQ(outcome(await_now(cloud_api::area_copy(as("other"), kArea, "Mine"))),
              "Permission denied: copy not allowed");
    auto copied = await_now(cloud_api::area_copy(as("friend"), kArea, "My keep"));
    ASSERT_TRUE(copied) << cloud_api::cloud_error_text(copied.error());
    // The call returns only the new area's id, so the copy is fetched from the service to inspect
    // what was stored.
    const map::AreaWithDetails copy = service_.area(*copied);
    EXPECT_EQ(copy.area.name, "My keep");
    EXPECT_EQ(copy.area.user_id, kFriend);
    EXPECT_EQ(copy.area.copied_from_area_id, kArea);
    EXPECT_TRUE(copy.labels.empty()) << "a secret the friend may not see was copied";
    ASSERT_EQ(copy.rooms.size(), 2U);
    // Any exit in the copy must lead into the copy itself, not back to the source area. A room
    // without exits satisfies this too, since all_of is true for an empty range.
    EXPECT_TRUE(std::ranges::all_of(copy.rooms, [&](const map::RoomWithDetails& room) {
        return std::ranges::all_of(
            room.exits, [&](const map::Exit& exit) { return exit.to_area_id == copy.area.id; });
    }));
}

} // namespace
} // namespace tarvex_cloud::shares::client::map_service_shares_test
