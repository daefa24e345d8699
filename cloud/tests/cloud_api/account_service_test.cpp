#include "account_service/account_service.hpp"

#include "account_service/map_subjects.hpp"
#include "cloud_api/account_client.hpp"
#include "cloud_api/await_now.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_cloud::cloud_api {
namespace {

namespace map = tarvex_cloud::map;

using testing::await_now;
using testing::outcome;

// The account calls against the account API's stand-in, as the program signs in and out.
class AccountServiceTest : public ::testing::Test {
protected:
    // Builds a new client from slot_ at each use, so a call made after slot_.publish goes out with
    // the credential just published. This is how tests switch users.
    CloudApiClient client() const { return cloud_api_client_new(server_.url("/"), slot_); }

    // Must stay declared before service_, which is constructed from it: members are built in this
    // order and destroyed in reverse.
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService service_{server_};
    // Starts without a credential, and gtest makes a new fixture for each test, so a test is
    // signed out until it publishes a token.
    CredentialSlot slot_{std::nullopt};
};

// The steps build on one another: the code leads to a session, the session to a nickname, a key
// and an area preference, and signing out ends it.
TEST_F(AccountServiceTest, SignsInKeepsItsSessionAndSignsOutEverywhere) {
    const std::string email = "player@example.org";
    ASSERT_EQ(outcome(await_now(cloud_login(client(), email))), "ok");
    // Taken straight from the service, where a user would have to read it in a message.
    const auto code = service_.code_for(email);
    ASSERT_TRUE(code);
    // A wrong code is refused without using up the right one, which must still work in the next
    // call.
    EXPECT_EQ(outcome(await_now(auth_verify_email(client(), email, "000000"))),
              "Not found or no access");
    auto session = await_now(auth_verify_email(client(), email, *code));
    ASSERT_TRUE(session) << cloud_error_text(session.error());
    EXPECT_TRUE(session->needs_nickname);
    EXPECT_EQ(account_info_from_profile(session->user).email_verified, true);
    // Verifying the code returns a session but does not sign the client in. Until the caller
    // publishes the token, calls fail for want of a credential.
    EXPECT_EQ(outcome(await_now(me_fetch(client()))), "Not signed in: no credential configured");
    slot_.publish(CloudCredential{session->session_token});

    auto named = await_now(me_save_nickname(client(), "Wanderer"));
    ASSERT_TRUE(named) << cloud_error_text(named.error());
    EXPECT_EQ(named->nickname, "Wanderer");
    auto found = await_now(users_lookup(client(), "Wanderer"));
    ASSERT_TRUE(found) << cloud_error_text(found.error());
    EXPECT_EQ(found->user_id, named->id);

    auto key = await_now(api_key_create(client()));
    ASSERT_TRUE(key) << cloud_error_text(key.error());
    auto keys = await_now(api_keys_list(client()));
    ASSERT_TRUE(keys) << cloud_error_text(keys.error());
    ASSERT_EQ(keys->size(), 1U);
    // The list identifies a key by its last eight characters, while the full key comes from the
    // create call. The key must have at least eight, or the subtraction would wrap around.
    EXPECT_EQ((*keys)[0].key_suffix, key->api_key.substr(key->api_key.size() - 8));
    EXPECT_EQ(outcome(await_now(api_key_revoke(client(), key->id))), "ok");

    // The account's own id serves as the area id. No area is set up in this test, and the
    // preference is stored all the same.
    const Uuid area = named->id;
    auto pushed = await_now(area_pref_push(client(), area, true));
    ASSERT_TRUE(pushed) << cloud_error_text(pushed.error());
    auto prefs = await_now(area_prefs_fetch(client()));
    ASSERT_TRUE(prefs) << cloud_error_text(prefs.error());
    // Compares whole records, so the fetched preference must match what the push returned in every
    // compared member, not just in its id.
    EXPECT_EQ(*prefs, std::vector<AreaPref>{*pushed});

    service_.sign_in_elsewhere(email);
    service_.sign_in_elsewhere(email);
    // Two sessions from elsewhere and the one from the verified code make three.
    ASSERT_EQ(service_.live_sessions(email), 3U);
    EXPECT_EQ(await_now(sign_out_everywhere(client(), std::nullopt)), SignOutEverywhereReport{});
    // The calling client's own session ends along with the other two.
    EXPECT_EQ(service_.live_sessions(email), 0U);
    // The slot still holds the old token, so the refusal now reads "no session" and not "no
    // credential configured" as it did before signing in.
    EXPECT_EQ(outcome(await_now(me_fetch(client()))), "Not signed in: no session");
}

TEST_F(AccountServiceTest, ListsFriendsAndTransfersAndAcceptsAnOffer) {
    const std::string email = "player@example.org";
    // Gives a session token directly, without the email code, as the sign-in itself is not under
    // test here.
    slot_.publish(CloudCredential{service_.sign_in_elsewhere(email)});
    const Uuid someone =
        tarvex_platform::uuid::parse_uuid("22222222-2222-4222-8222-222222222222").value();
    service_.add_friend(email, {.user_id = someone, .nickname = "Friend"});
    // The final true files the offer as received. That is why the Offered list below is empty and
    // why this user may accept it. The id is the friend's as well, which does no harm because
    // offers and users are looked up separately.
    service_.add_transfer(email,
                          {.id = someone,
                           .subject_kind = "area",
                           .from_user_id = someone,
                           .to_user_id = Uuid{},
                           .status = "pending"},
                          true);
    auto friends = await_now(friends_list(client()));
    ASSERT_TRUE(friends) << cloud_error_text(friends.error());
    ASSERT_EQ(friends->size(), 1U);
    EXPECT_EQ((*friends)[0].nickname, "Friend");
    auto offered = await_now(transfers_list(client(), TransferDirection::Offered));
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->empty());
    auto accepted = await_now(transfers_accept(client(), someone));
    ASSERT_TRUE(accepted) << cloud_error_text(accepted.error());
    // The reply already carries the new status and the time of the answer, so no second fetch is
    // needed to see them.
    EXPECT_EQ(accepted->status, "accepted");
    EXPECT_TRUE(accepted->responded_at);
    // Answered offers leave the lists, and a second answer finds none.
    auto received = await_now(transfers_list(client(), TransferDirection::Received));
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->empty());
    EXPECT_EQ(service_.transfer_status(someone), "accepted");
    EXPECT_EQ(outcome(await_now(transfers_decline(client(), someone))), "Not found or no access");
}

// Two users: requests, their answers by the right and the wrong party, unfriending, and a
// block that silently ends everything between them both ways.
TEST_F(AccountServiceTest, FriendRequestsAndBlocksFollowTheServiceRules) {
    const std::string mine = "me@example.org";
    const std::string theirs = "them@example.org";
    slot_.publish(CloudCredential{service_.sign_in_elsewhere(mine)});
    // A second slot keeps both users signed in at the same time, so calls can alternate between
    // client() and them() without publishing again.
    CredentialSlot their_slot{CloudCredential{service_.sign_in_elsewhere(theirs)}};
    const auto them = [&] { return cloud_api_client_new(server_.url("/"), their_slot); };
    service_.set_nickname(mine, "Me");
    service_.set_nickname(theirs, "Them");
    const Uuid my_id = service_.user_id(mine);
    const Uuid their_id = service_.user_id(theirs);
    // Takes a failed call as well: it records the failure and returns 99, a size no check here
    // expects, instead of dereferencing a missing list.
    const auto count = [](auto listed) {
        EXPECT_TRUE(listed);
        return listed ? listed->size() : 99U;
    };
    using Counts = std::pair<std::size_t, std::size_t>;
    // Incoming and outgoing.
    const auto requests = [](CloudApiClient client) {
        auto listed = await_now(friend_requests_list(std::move(client)));
        EXPECT_TRUE(listed);
        return listed ? Counts(listed->incoming.size(), listed->outgoing.size()) : Counts(99, 99);
    };

    // Requests have no id of their own in these calls. Each side names the other user, so what is
    // sent to their_id is accepted with my_id.
    ASSERT_EQ(outcome(await_now(friend_requests_send(client(), their_id))), "ok");
    EXPECT_EQ(requests(client()), Counts(0, 1));
    EXPECT_EQ(requests(them()), Counts(1, 0));
    // Only the receiver accepts.
    EXPECT_EQ(outcome(await_now(friend_requests_accept(client(), their_id))),
              "Not found or no access");
    ASSERT_EQ(outcome(await_now(friend_requests_accept(them(), my_id))), "ok");
    // Accepting uses the request up, so the sender no longer has it as outgoing.
    EXPECT_EQ(requests(client()), Counts(0, 0));
    auto friends = await_now(friends_list(client()));
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 1U);
    EXPECT_EQ((*friends)[0].nickname, "Them");
    EXPECT_EQ(count(await_now(friends_list(them()))), 1U);
    // Either friend can end the friendship, and it ends for both: they remove it here, and my list
    // is empty afterwards.
    ASSERT_EQ(outcome(await_now(friends_remove(them(), my_id))), "ok");
    EXPECT_EQ(count(await_now(friends_list(client()))), 0U);
    EXPECT_EQ(outcome(await_now(friends_remove(them(), my_id))), "Not found or no access");

    // A pending request withdrawn, then one refused by the other side.
    ASSERT_EQ(outcome(await_now(friend_requests_send(client(), their_id))), "ok");
    ASSERT_EQ(outcome(await_now(friend_requests_delete(client(), their_id))), "ok");
    // Both sides use the same delete call, the sender to withdraw and the receiver to refuse. The
    // withdrawal came first, so nothing is left here to refuse.
    EXPECT_EQ(outcome(await_now(friend_requests_delete(them(), my_id))), "Not found or no access");

    // Friends with a request pending the other way: the block ends both, and the blocked
    // user's requests are taken and never listed or accepted.
    ASSERT_EQ(outcome(await_now(friend_requests_send(client(), their_id))), "ok");
    ASSERT_EQ(outcome(await_now(friend_requests_accept(them(), my_id))), "ok");
    // The service takes a request even between friends, which sets up a friendship and a pending
    // request for one block to clear.
    ASSERT_EQ(outcome(await_now(friend_requests_send(them(), my_id))), "ok");
    ASSERT_EQ(outcome(await_now(blocks_add(client(), their_id))), "ok");
    EXPECT_EQ(count(await_now(friends_list(them()))), 0U);
    EXPECT_EQ(requests(them()), Counts(0, 0));
    // The blocked user gets the usual "ok", so the reply does not give the block away. The next
    // two checks show that the request never reaches the blocker.
    EXPECT_EQ(outcome(await_now(friend_requests_send(them(), my_id))), "ok");
    EXPECT_EQ(requests(client()), Counts(0, 0));
    EXPECT_EQ(outcome(await_now(friend_requests_accept(client(), their_id))),
              "Not found or no access");
    auto blocked = await_now(blocks_list(client()));
    ASSERT_TRUE(blocked);
    ASSERT_EQ(blocked->size(), 1U);
    EXPECT_EQ((*blocked)[0].nickname, "Them");
    // The block is listed only for the user who made it.
    EXPECT_EQ(count(await_now(blocks_list(them()))), 0U);
    ASSERT_EQ(outcome(await_now(blocks_remove(client(), their_id))), "ok");
    EXPECT_EQ(outcome(await_now(blocks_remove(client(), their_id))), "Not found or no access");
    // Removing the block does not bring the old friendship back.
    EXPECT_EQ(count(await_now(friends_list(client()))), 0U);
}

// Only the receiver answers an offer, only the offerer withdraws it, and only while pending.
TEST_F(AccountServiceTest, OffersAreAnsweredOnceByTheRightParty) {
    const std::string mine = "me@example.org";
    slot_.publish(CloudCredential{service_.sign_in_elsewhere(mine)});
    // The other party never signs in here; the offers need nothing but an id for them.
    const Uuid other = service_.user_id("them@example.org");
    // Both user fields hold the other user's id, so it is the received flag, and not those fields,
    // that decides which side of the offer this user is on.
    const auto offer = [&](std::string_view id, bool received) {
        const Uuid transfer = tarvex_platform::uuid::parse_uuid(id).value();
        service_.add_transfer(mine,
                              {.id = transfer,
                               .subject_kind = "area",
                               .from_user_id = other,
                               .to_user_id = other,
                               .status = "pending"},
                              received);
        return transfer;
    };
    const Uuid to_me = offer("44444444-4444-4444-8444-444444444444", true);
    const Uuid by_me = offer("55555555-5555-4555-8555-555555555555", false);
    const std::string gone = "Not found or no access";
    // The wrong calls come first, while both offers are pending, so they can fail only because of
    // who is asking. The reply is the same as for an offer that does not exist.
    EXPECT_EQ(outcome(await_now(transfers_cancel(client(), to_me))), gone);
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), by_me))), gone);
    EXPECT_EQ(outcome(await_now(transfers_decline(client(), by_me))), gone);
    // These succeed only if the refused calls above left both offers pending.
    ASSERT_EQ(outcome(await_now(transfers_decline(client(), to_me))), "ok");
    ASSERT_EQ(outcome(await_now(transfers_cancel(client(), by_me))), "ok");
    // A declined offer cannot be accepted later, and the status checks show that the first answer
    // stands.
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), to_me))), gone);
    EXPECT_EQ(service_.transfer_status(to_me), "declined");
    EXPECT_EQ(service_.transfer_status(by_me), "cancelled");
    auto offered = await_now(transfers_list(client(), TransferDirection::Offered));
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->empty());
}

// Offers of an area and of an atlas made through the map editor's calls: only the owner's
// maps, to another known user; the receiver becomes the owner the map service names on
// "Accept", and declined or withdrawn offers leave the maps as they were.
TEST_F(AccountServiceTest, AnAcceptedOfferMakesTheReceiverTheMapsOwner) {
    // One address for both stand-ins, as the program has: the accounts' paths stay on top.
    const tarvex_testing::HttpServer::Handler account_paths = server_.fallback_for("/");
    // The "/" handler is saved before the map service is constructed on this server and put back
    // afterwards, so that fallback still leads to the accounts whatever the constructor does with
    // it.
    tarvex_testing::services::MapService maps(server_, "map-token");
    server_.fallback("/", account_paths);
    // Joins the two services: offers made on the account side are then checked against these maps,
    // and accepting one changes the owner stored there.
    tarvex_testing::services::offer_maps_of(service_, maps);

    const std::string giver = "giver@example.org";
    const std::string taker = "taker@example.org";
    // Both tokens are kept because the test changes sides several times by publishing one or the
    // other to the same slot.
    const std::string giver_token = service_.sign_in_elsewhere(giver);
    const std::string taker_token = service_.sign_in_elsewhere(taker);
    service_.set_nickname(giver, "Giver");
    service_.set_nickname(taker, "Taker");
    const Uuid giver_id = service_.user_id(giver);
    const Uuid taker_id = service_.user_id(taker);
    const auto uuid = [](std::string_view text) {
        return tarvex_platform::uuid::parse_uuid(text).value();
    };
    const Uuid coast = uuid("c0000000-0000-4000-8000-000000000001");
    // Stores an area and returns its id. No atlas is stored by itself: "Coast" exists only through
    // the atlas id and name that its areas carry.
    const auto area = [&](std::string_view id, std::string name, std::optional<Uuid> atlas,
                          const Uuid& owner) {
        map::AreaWithDetails held;
        held.area.id = uuid(id);
        held.area.user_id = owner;
        held.area.name = std::move(name);
        held.area.atlas_id = atlas;
        if (atlas) held.area.atlas_name = "Coast";
        maps.put(held);
        return held.area.id;
    };
    const Uuid town = area("a0000000-0000-4000-8000-000000000001", "Town", {}, giver_id);
    const Uuid cliffs = area("a0000000-0000-4000-8000-000000000002", "Cliffs", coast, giver_id);
    const Uuid bay = area("a0000000-0000-4000-8000-000000000003", "Bay", coast, giver_id);
    const Uuid kept = area("a0000000-0000-4000-8000-000000000004", "Kept", {}, giver_id);
    const Uuid theirs = area("a0000000-0000-4000-8000-000000000005", "Theirs", {}, taker_id);
    const Uuid unknown = uuid("99999999-9999-4999-8999-999999999999");
    // Asks the map service anew each time, so it shows the owner after the latest call and not the
    // one the area was created with.
    const auto owner_of = [&](const Uuid& id) { return maps.area(id).area.user_id; };

    slot_.publish(CloudCredential{giver_token});
    const std::string gone = "Not found or no access";
    struct Refused {
        const char* name;
        TransferSubject subject;
        Uuid id;
        Uuid to;
        std::string outcome;
    };
    // All five are sent as the giver. The town exists, but not as an atlas, so the kind must match
    // as well as the id. Offering to oneself is the odd one out: it is rejected as a bad request
    // and not as something missing.
    const Refused refused[] = {
        {"another's area", TransferSubject::Area, theirs, taker_id, gone},
        {"an unknown area", TransferSubject::Area, unknown, taker_id, gone},
        {"an area named as an atlas", TransferSubject::Atlas, town, taker_id, gone},
        {"an unknown user", TransferSubject::Area, town, unknown, gone},
        {"to oneself", TransferSubject::Area, town, giver_id,
         "Network error: HTTP 400: bad to_user_id"},
    };
    for (const Refused& offer : refused) {
        SCOPED_TRACE(offer.name);
        EXPECT_EQ(outcome(await_now(transfer_offer(client(), offer.subject, offer.id, offer.to))),
                  offer.outcome);
    }
    auto town_offer = await_now(transfer_offer(client(), TransferSubject::Area, town, taker_id));
    ASSERT_TRUE(town_offer) << cloud_error_text(town_offer.error());
    EXPECT_EQ(town_offer->subject_kind, "area");
    EXPECT_EQ(town_offer->area_id, town);
    EXPECT_EQ(town_offer->subject_name, "Town");
    EXPECT_EQ(town_offer->from_nickname, "Giver");
    EXPECT_EQ(town_offer->to_nickname, "Taker");
    EXPECT_EQ(town_offer->status, "pending");
    // One offer covers the whole atlas. It names the atlas id and not the two areas in it.
    auto coast_offer = await_now(transfer_offer(client(), TransferSubject::Atlas, coast, taker_id));
    ASSERT_TRUE(coast_offer) << cloud_error_text(coast_offer.error());
    EXPECT_EQ(coast_offer->atlas_id, coast);
    EXPECT_EQ(coast_offer->subject_name, "Coast");
    // The same area is offered twice to the same user, since a pending offer does not prevent
    // another. One is to be withdrawn and the other declined.
    auto withdrawn = await_now(transfer_offer(client(), TransferSubject::Area, kept, taker_id));
    ASSERT_TRUE(withdrawn);
    auto declined = await_now(transfer_offer(client(), TransferSubject::Area, kept, taker_id));
    ASSERT_TRUE(declined);
    ASSERT_EQ(outcome(await_now(transfers_cancel(client(), withdrawn->id))), "ok");
    auto offered = await_now(transfers_list(client(), TransferDirection::Offered));
    ASSERT_TRUE(offered);
    // Town, coast and the second offer of the kept area. Four were made, one was withdrawn, and
    // the refused attempts left none behind.
    EXPECT_EQ(offered->size(), 3U);

    slot_.publish(CloudCredential{taker_token});
    auto received = await_now(transfers_list(client(), TransferDirection::Received));
    ASSERT_TRUE(received);
    ASSERT_EQ(received->size(), 3U);
    // A pending offer changes nothing: the town stays with the giver until it is accepted.
    EXPECT_EQ(owner_of(town), giver_id);
    ASSERT_EQ(outcome(await_now(transfers_decline(client(), declined->id))), "ok");
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), withdrawn->id))), gone);
    EXPECT_EQ(owner_of(kept), giver_id);
    ASSERT_EQ(outcome(await_now(transfers_accept(client(), town_offer->id))), "ok");
    ASSERT_EQ(outcome(await_now(transfers_accept(client(), coast_offer->id))), "ok");
    // The cliffs and the bay were never offered by themselves; they move because their atlas was
    // accepted. The owner's nickname must change along with the id.
    for (const Uuid& given : {town, cliffs, bay}) {
        EXPECT_EQ(owner_of(given), taker_id);
        EXPECT_EQ(maps.area(given).area.owner_nickname, "Taker");
    }
    EXPECT_EQ(owner_of(kept), giver_id);

    // Given away, the town is no longer the giver's to offer; an offer made before it went
    // finds it gone on "Accept".
    slot_.publish(CloudCredential{giver_token});
    EXPECT_EQ(outcome(await_now(transfer_offer(client(), TransferSubject::Area, town, taker_id))),
              gone);
    // The kept area is still the giver's after one withdrawn and one declined offer, so it can be
    // offered again, this time to two users at once.
    auto again = await_now(transfer_offer(client(), TransferSubject::Area, kept, taker_id));
    ASSERT_TRUE(again);
    const std::string other = "other@example.org";
    const std::string other_token = service_.sign_in_elsewhere(other);
    auto twice =
        await_now(transfer_offer(client(), TransferSubject::Area, kept, service_.user_id(other)));
    ASSERT_TRUE(twice);
    slot_.publish(CloudCredential{taker_token});
    ASSERT_EQ(outcome(await_now(transfers_accept(client(), again->id))), "ok");
    slot_.publish(CloudCredential{other_token});
    // The first to accept gets the area. This offer was never answered or withdrawn, but the giver
    // no longer owns what it offers, so it fails and the owner stays as it was.
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), twice->id))), gone);
    EXPECT_EQ(owner_of(kept), taker_id);
}

} // namespace
} // namespace tarvex_cloud::cloud_api
