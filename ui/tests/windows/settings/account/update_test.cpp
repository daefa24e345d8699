#include "windows/settings/account/update.hpp"

#include "support/app_fixture.hpp"
#include "windows/settings/cloud_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::account {
namespace {

State signed_out_account() { return make_state(tarvex_ui::testing::cloud_handle(false)); }

TEST(SettingsWindow, NicknamesAreCheckedBeforeTheyAreSent) {
    struct Case {
        std::string nickname;
        std::optional<std::string> error;
    };
    const std::string rule = "Nickname must be 3-24 characters: letters, digits, '-' or '_'.";
    const Case cases[] = {
        {"  ", "Enter a nickname."},
        {"ab", rule},
        {std::string(25, 'a'), rule},
        {"a b c", rule},
        {"é-abc", rule},
        {"a-1_Z", std::nullopt},
        {std::string(24, 'z'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        EXPECT_EQ(validate_nickname(c.nickname), c.error);
    }
}

TEST(SettingsWindow, AccountRequestsAreCheckedAndOneRunsAtATime) {
    State state = signed_out_account();
    (void)account_update(state, EmailInput{"no-at-sign"});
    EXPECT_TRUE(account_update(state, EmailCodeRequested{}).task.is_none());
    EXPECT_EQ(state.error, std::optional<std::string>("Enter a valid email address."));

    (void)account_update(state, EmailInput{" someone@ "});
    EXPECT_EQ(account_update(state, EmailCodeRequested{}).task.name(), "email_login_code");
    EXPECT_EQ(state.busy, std::optional<std::string_view>("Emailing you a code…"));
    EXPECT_TRUE(account_update(state, EmailCodeRequested{}).task.is_none());

    (void)account_update(state, EmailCodeSent{{}});
    EXPECT_EQ(state.pending_address, std::optional<std::string>("someone@"));
    (void)account_update(state, CodeInput{"abc"});
    EXPECT_TRUE(account_update(state, VerifyRequested{}).task.is_none());
    EXPECT_EQ(state.error, std::optional<std::string>("Paste the code from the email."));
}

TEST(SettingsWindow, VerifyAnswersSignInOrExplainTheFailure) {
    State state = signed_out_account();
    state.busy = "Verifying…";
    const Update invalid = account_update(
        state,
        Verified{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    EXPECT_EQ(state.error,
              std::optional<std::string>("That code is invalid or expired — request a new one."));
    EXPECT_FALSE(state.busy.has_value());
    EXPECT_FALSE(invalid.request.has_value());

    state.pending_address = "a@b.c";
    const Update ok =
        account_update(state, Verified{tarvex_cloud::account::records::AuthSession{
                                  .session_token = "t", .user = {}, .needs_nickname = true}});
    EXPECT_EQ(state.info,
              std::optional<std::string>("Signed in! Choose a nickname to claim your handle."));
    EXPECT_FALSE(state.pending_address.has_value());
    ASSERT_TRUE(ok.request.has_value());
    EXPECT_EQ(std::get<request::SignedIn>(*ok.request).session.session_token, "t");
}

TEST_F(SettingsWindowCloudTest, ACodeIsForTheAddressItWasSentToElseTheAccountsElseTheForms) {
    struct Case {
        std::string_view name;
        std::optional<std::string> sent_to;
        std::optional<std::string> account_email;
        std::string_view typed;
        std::string_view asked_for; ///< empty: nothing is sent and the form asks for an address
    };
    const Case cases[] = {
        {"sent to", "sent@example.com", "me@example.com", "typed@example.com", "sent@example.com"},
        {"sent to an empty address", "", "me@example.com", "typed@example.com", "me@example.com"},
        {"an account without an address", std::nullopt, "", " typed@example.com ", ""},
        {"no account", std::nullopt, std::nullopt, " typed@example.com ", "typed@example.com"},
    };
    server_.route("POST", "/auth/email/verify",
                  tarvex_testing::json_reply(200, R"({"session_token":"s","user":{}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = make_state(handle_with_account(c.account_email));
        state.pending_address = c.sent_to;
        (void)account_update(state, EmailInput{std::string(c.typed)});
        (void)account_update(state, CodeInput{"123456"});
        const Update verify = account_update(state, VerifyRequested{});
        if (c.asked_for.empty()) {
            EXPECT_TRUE(verify.task.is_none());
            EXPECT_EQ(state.error,
                      std::optional<std::string>(
                          "Enter your email first so we know which account the code is for."));
            continue;
        }
        ASSERT_TRUE(verify.task.run_work(0).has_value());
        const auto requests = server_.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().body,
                  fmt::format(R"({{"email":"{}","code":"123456"}})", c.asked_for));
    }
}

TEST_F(SettingsWindowCloudTest, PastedCodesSendTheirDigitsAndResendUsesTheAccountsAddress) {
    server_.route("POST", "/auth/email/verify",
                  tarvex_testing::json_reply(200, R"({"session_token":"s","user":{}})"));
    server_.route("POST", "/auth/email/resend", tarvex_testing::HttpReply{.status = 204});
    State state = make_state(handle_with_account("me@example.com"));

    (void)account_update(state, CodeInput{" 12 34-56 "});
    const Update verify = account_update(state, VerifyRequested{});
    auto answer = verify.task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::get<Verified>(*answer).result.has_value());
    (void)account_update(state, std::move(*answer));

    const Update resend = account_update(state, ResendRequested{});
    auto resent = resend.task.run_work(0);
    ASSERT_TRUE(resent.has_value());
    (void)account_update(state, std::move(*resent));
    EXPECT_EQ(state.info, std::optional<std::string>("If that address has an account, a fresh "
                                                     "code is on its way (it replaces any earlier "
                                                     "one)."));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].body, R"({"email":"me@example.com","code":"123456"})");
    EXPECT_EQ(requests[1].body, R"({"email":"me@example.com"})");
}

} // namespace
} // namespace tarvex_ui::windows::settings::account
