#include "account_service/account_service.hpp"

#include "cloud_api/account_calls.hpp"
#include "cloud_api/await_now.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::cloud_api {
namespace {

using testing::await_now;
using testing::outcome;

// The account calls against the account API's stand-in, as the program signs in and out.
class AccountServiceTest : public ::testing::Test {
protected:
    CloudApiClient client() const { return cloud_api_client_new(server_.url("/"), slot_); }

    tarvex_testing::HttpServer server_;
    tarvex_testing::maps::AccountService service_{server_};
    CredentialSlot slot_{std::nullopt};
};

TEST_F(AccountServiceTest, SignsInKeepsItsSessionAndSignsOutEverywhere) {
    const std::string email = "player@example.org";
    ASSERT_EQ(outcome(await_now(cloud_login(client(), email))), "ok");
    const auto code = service_.code_for(email);
    ASSERT_TRUE(code);
    EXPECT_EQ(outcome(await_now(auth_verify_email(client(), email, "000000"))),
              "Not found or no access");
    auto session = await_now(auth_verify_email(client(), email, *code));
    ASSERT_TRUE(session) << cloud_error_text(session.error());
    EXPECT_TRUE(session->needs_nickname);
    EXPECT_EQ(account_info_from_profile(session->user).email_verified, true);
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
    EXPECT_EQ((*keys)[0].key_suffix, key->api_key.substr(key->api_key.size() - 8));
    EXPECT_EQ(outcome(await_now(api_key_revoke(client(), key->id))), "ok");

    const Uuid area = named->id;
    auto pushed = await_now(area_pref_push(client(), area, true));
    ASSERT_TRUE(pushed) << cloud_error_text(pushed.error());
    auto prefs = await_now(area_prefs_fetch(client()));
    ASSERT_TRUE(prefs) << cloud_error_text(prefs.error());
    EXPECT_EQ(*prefs, std::vector<AreaPref>{*pushed});

    service_.sign_in_elsewhere(email);
    service_.sign_in_elsewhere(email);
    ASSERT_EQ(service_.live_sessions(email), 3U);
    EXPECT_EQ(await_now(sign_out_everywhere(client(), std::nullopt)), SignOutEverywhereReport{});
    EXPECT_EQ(service_.live_sessions(email), 0U);
    EXPECT_EQ(outcome(await_now(me_fetch(client()))), "Not signed in: no session");
}

TEST_F(AccountServiceTest, ListsFriendsAndTransfersAndAcceptsAnOffer) {
    const std::string email = "player@example.org";
    slot_.publish(CloudCredential{service_.sign_in_elsewhere(email)});
    const Uuid someone =
        tarvex_platform::uuid::parse_uuid("22222222-2222-4222-8222-222222222222").value();
    service_.add_friend(email, {.user_id = someone, .nickname = "Friend"});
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
    auto accepted = await_now(transfer_accept(client(), someone));
    ASSERT_TRUE(accepted) << cloud_error_text(accepted.error());
    EXPECT_EQ(accepted->status, "accepted");
    EXPECT_TRUE(accepted->responded_at);
    auto received = await_now(transfers_list(client(), TransferDirection::Received));
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, std::vector<TransferView>{*accepted});
}

} // namespace
} // namespace tarvex_cloud::cloud_api
