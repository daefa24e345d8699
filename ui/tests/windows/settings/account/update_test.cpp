#include "windows/settings/account/update.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "windows/settings/account/view.hpp"
#include "windows/settings/cloud_fixture.hpp"
#include "windows/settings/show_failure.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::account {
namespace {

using tarvex_ui::testing::settings_look;

namespace element = tarvex_toolkit::element;

State signed_out_account() { return make_state(tarvex_ui::testing::cloud_handle(false)); }

TEST(SettingsWindow, NicknamesAreCheckedBeforeTheyAreSent) {
    struct Case {
        std::string nickname;
        std::optional<std::string> error;
    };
    const std::string rule = "Nickname must be 3-24 characters: letters, digits, '-' or '_'.";
    // Lengths 2 and 25 fail while 5 and 24 pass. Blank input gets its own message instead of the
    // rule, and "é-abc" fails although it is five characters long, so an accented letter does not
    // count as a letter here.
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
    // A rejected address starts no task and leaves the form free: the corrected one below is sent
    // at once.
    EXPECT_TRUE(account_update(state, EmailCodeRequested{}).task.is_none());
    EXPECT_EQ(state.error, std::optional<std::string>("Enter a valid email address."));

    (void)account_update(state, EmailInput{" someone@ "});
    // Something before the '@' is enough for this check; whether the address exists is not decided
    // here.
    EXPECT_EQ(account_update(state, EmailCodeRequested{}).task.name(), "email_login_code");
    EXPECT_EQ(state.busy, std::optional<std::string_view>("Emailing you a code…"));
    // The first request has not been answered yet, so busy is still set and the second press is
    // dropped without a task.
    EXPECT_TRUE(account_update(state, EmailCodeRequested{}).task.is_none());

    (void)account_update(state, EmailCodeSent{{}});
    // The answer names no address. The one stored is the form's input " someone@ " without its
    // surrounding spaces.
    EXPECT_EQ(state.pending_address, std::optional<std::string>("someone@"));
    (void)account_update(state, CodeInput{"abc"});
    // The answer above also cleared busy; otherwise this press would be dropped in silence instead
    // of being checked. Letters alone count as no code.
    EXPECT_TRUE(account_update(state, VerifyRequested{}).task.is_none());
    EXPECT_EQ(state.error, std::optional<std::string>("Paste the code from the email."));
}

// No service at the address: the player reads what happened, not the HTTP library's detail,
// and the form stays where it was. A status the service answered with keeps its text.
TEST(SettingsWindow, AnUnreachableServiceReadsAsSuchAndNoCodeIsClaimedSent) {
    State state = signed_out_account();
    (void)account_update(state, EmailInput{"me@example.com"});
    const auto asked = account_update(state, EmailCodeRequested{});
    // run_work runs the task's work right here and returns the message it ends in. The state has
    // not seen the outcome until that message goes through account_update.
    auto answer = asked.task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    (void)account_update(state, std::move(*answer));
    EXPECT_EQ(state.error, std::optional<std::string>(kServiceUnreachable));
    // A set pending_address is what moves the form to the code step, so a failed send must leave
    // it unset.
    EXPECT_FALSE(state.pending_address);
    EXPECT_FALSE(state.busy);

    // "I already have a code" then asks for the address with the code: none was sent to it.
    (void)account_update(state, SetPendingAddress{"me@example.com"});
    // Set but empty, which is different from unset: the form is on the code step, yet has no
    // address it may claim to have sent a code to. The typed address in the message is not taken
    // over.
    EXPECT_EQ(state.pending_address, std::optional<std::string>(""));
    EXPECT_FALSE(
        element::find_by_id(account_view(state, settings_look()), "settings-account-sent-to"));
    // Once a code went out, the same link names the address it went to.
    (void)account_update(state, EmailCodeSent{{}});
    (void)account_update(state, SetPendingAddress{std::nullopt});
    (void)account_update(state, SetPendingAddress{"me@example.com"});
    // Going back to the first step with nullopt did not forget where the code went, so the address
    // is filled in this time.
    EXPECT_EQ(state.pending_address, std::optional<std::string>("me@example.com"));
    EXPECT_TRUE(
        element::find_by_id(account_view(state, settings_look()), "settings-account-sent-to"));

    (void)account_update(state, CodeResent{std::unexpected(cloud::CloudError{
                                    cloud::CloudError::Network{"HTTP 503: maintenance"}})});
    EXPECT_EQ(state.error, std::optional<std::string>("Network error: HTTP 503: maintenance"));
}

TEST(SettingsWindow, VerifyAnswersSignInOrExplainTheFailure) {
    State state = signed_out_account();
    // Set by hand because no task runs in this test; the answer has to clear it even when it is a
    // failure.
    state.busy = "Verifying…";
    const Update invalid = account_update(
        state,
        Verified{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    // The service's general "not found or no access" is put into words that fit a code.
    EXPECT_EQ(state.error,
              std::optional<std::string>("That code is invalid or expired — request a new one."));
    EXPECT_FALSE(state.busy.has_value());
    EXPECT_FALSE(invalid.request.has_value());

    // Each form field is filled first, so that finding them empty after the sign-in shows they
    // were cleared.
    state.pending_address = "a@b.c";
    state.code_sent_to = "a@b.c";
    state.email = "a@b.c";
    state.code = "123456";
    state.nickname = "typed";
    const Update ok = account_update(
        state,
        Verified{cloud_api::AuthSession{.session_token = "t", .user = {}, .needs_nickname = true}});
    EXPECT_EQ(state.info,
              std::optional<std::string>("Signed in! Choose a nickname to claim your handle."));
    EXPECT_FALSE(state.pending_address.has_value());
    EXPECT_FALSE(state.code_sent_to.has_value());
    // The next account starts from empty forms.
    EXPECT_EQ(state.email + state.code + state.nickname, "");
    // The session leaves the window as a request, and the application does the storing. The failed
    // answer above carried none.
    ASSERT_TRUE(ok.request.has_value());
    EXPECT_EQ(std::get<request::SignedIn>(*ok.request).session.session_token, "t");
}

TEST_F(SettingsWindowCloudTest, ACodeIsForTheAddressItWasSentToElseTheAccountsElseTheForms) {
    // The optionals tell two kinds of absence apart: nullopt means no code step or no account at
    // all, while "" means there is one but its address is not known.
    struct Case {
        std::string_view name;
        std::optional<std::string> sent_to;
        std::optional<std::string> account_email;
        std::string_view typed;
        std::string_view asked_for; ///< empty: nothing is sent and the form asks for an address
    };
    // Row two shows an empty sent-to address being passed over for the account's. Row three stops
    // at the account although the form holds an address: a code typed while signed in must not be
    // sent for somebody else's address. Only row four, with no account, falls through to the form,
    // whose input is trimmed.
    const Case cases[] = {
        {"sent to", "sent@example.com", "me@example.com", "typed@example.com", "sent@example.com"},
        {"sent to an empty address", "", "me@example.com", "typed@example.com", "me@example.com"},
        {"an account without an address", std::nullopt, "", " typed@example.com ", ""},
        {"no account", std::nullopt, std::nullopt, " typed@example.com ", "typed@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = make_state(handle_with_account(c.account_email));
        // Written directly, so any address can be paired with any account without a code being
        // sent first.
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
        // The server lives through all the cases, so the last request is the one this case sent.
        // Doubled braces are how fmt writes a single literal one.
        EXPECT_EQ(requests.back().body,
                  fmt::format(R"({{"email":"{}","code":"123456"}})", c.asked_for));
    }
}

TEST_F(SettingsWindowCloudTest, PastedCodesSendTheirDigitsAndResendUsesTheAccountsAddress) {
    State state = make_state(handle_with_account("me@example.com"));

    (void)account_update(state, CodeInput{" 12 34-56 "});
    // The email form is left empty, so the address has to come from the account. The code " 12
    // 34-56 " goes out as "123456", without its spaces and dash.
    const Update verify = account_update(state, VerifyRequested{});
    auto answer = verify.task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    // The stand-in sent no code to that address: the code is refused as not found.
    (void)account_update(state, std::move(*answer));
    EXPECT_EQ(state.error,
              std::optional<std::string>("That code is invalid or expired — request a new one."));

    // This starts a task only because the refusal above cleared busy.
    const Update resend = account_update(state, ResendRequested{});
    auto resent = resend.task.run_work(0);
    ASSERT_TRUE(resent.has_value());
    (void)account_update(state, std::move(*resent));
    // The wording does not say whether the address has an account.
    EXPECT_EQ(state.info, std::optional<std::string>("If that address has an account, a fresh "
                                                     "code is on its way (it replaces any earlier "
                                                     "one)."));
    EXPECT_EQ(request_lines(),
              (std::vector<std::string>{
                  R"(POST /auth/verify-email {"email":"me@example.com","code":"123456"})",
                  R"(POST /auth/login {"email":"me@example.com"})"}));
}

// The section's four requests, each answered by the stand-in: the code requests and the
// verification carry no authorization even while a credential is held.
TEST_F(SettingsWindowCloudTest, SigningInAndClaimingANicknameSendTheServicesRequests) {
    auto handle = handle_with_account(std::nullopt);
    State state = make_state(handle);
    // One full round trip: send the message, run its task, feed the answer back. It returns the
    // update made by the answer, since that is the one carrying a request. Use it only for
    // messages that start a task, because the answer is dereferenced; EXPECT_TRUE is used since
    // gtest's ASSERT macros cannot stand in a function that returns a value.
    auto step = [&](Message message) {
        const Update update = account_update(state, std::move(message));
        auto answer = update.task.run_work(0);
        EXPECT_TRUE(answer.has_value());
        return account_update(state, std::move(*answer));
    };

    (void)account_update(state, EmailInput{" me@example.com "});
    (void)step(EmailCodeRequested{});
    ASSERT_EQ(state.pending_address, std::optional<std::string>("me@example.com"));
    const std::string code = service_.code_for("me@example.com").value_or("");
    (void)account_update(state, CodeInput{code});
    const Update signed_in = step(VerifyRequested{});
    ASSERT_TRUE(signed_in.request.has_value()) << state.error.value_or("");
    // A reference into signed_in, which therefore has to stay alive until the last use of session
    // further down.
    const auto& session = std::get<request::SignedIn>(*signed_in.request).session;
    EXPECT_EQ(state.info,
              std::optional<std::string>("Signed in! Choose a nickname to claim your handle."));
    EXPECT_EQ(service_.live_sessions("me@example.com"), 1U);
    // The forms start empty for the account signed in; a new code goes to the account's
    // address, as the application has stored it and told the window.
    EXPECT_EQ(state.email, "");
    // A published snapshot is replaced as a whole: copy the current one, fill in the account,
    // publish the copy. The window holds the snapshot it loaded earlier, so state.account has to
    // be loaded again before the resend can see the address.
    auto snapshot = *handle.account.load();
    snapshot.account = cloud_api::account_info_from_profile(session.user);
    handle.account.publish(std::move(snapshot));
    state.account = handle.account.load();
    (void)step(ResendRequested{});

    // From here on the handle holds the new session's token, so the nickname is claimed for the
    // account that just signed in.
    handle.slot().publish(cloud::CloudCredential{session.session_token});
    (void)account_update(state, NicknameInput{" Wanderer "});
    const Update named = step(SaveNicknameRequested{});
    ASSERT_TRUE(named.request.has_value()) << state.error.value_or("");
    EXPECT_EQ(std::get<request::AccountInfoChanged>(*named.request).profile.nickname,
              std::optional<std::string>("Wanderer"));
    EXPECT_EQ(state.info, std::optional<std::string>("You are now Wanderer."));

    // The third line shows the resend using the account's address, as the form was empty by then.
    // The word "bearer" marks a request that carried authorization, and only the PATCH has it.
    EXPECT_EQ(request_lines(),
              (std::vector<std::string>{
                  R"(POST /auth/login {"email":"me@example.com"})",
                  fmt::format(R"(POST /auth/verify-email {{"email":"me@example.com","code":"{}"}})",
                              code),
                  R"(POST /auth/login {"email":"me@example.com"})",
                  R"(PATCH /me bearer {"nickname":"Wanderer"})"}));
}

TEST_F(SettingsWindowCloudTest, ANicknameAnswerWithoutItsRecordIsAFailureNotTakenOver) {
    // Status 200, but the record stands bare instead of inside a "data" field, so success is not
    // judged by the status alone.
    server_.route("PATCH", "/me", tarvex_testing::json_reply(200, R"({"nickname":"Wanderer"})"));
    State state = make_state(handle_with_account("me@example.com"));
    (void)account_update(state, NicknameInput{"Wanderer"});
    const Update save = account_update(state, SaveNicknameRequested{});
    const Update saved = account_update(state, std::move(*save.task.run_work(0)));
    // Without a request the application keeps the profile it has.
    EXPECT_FALSE(saved.request.has_value());
    EXPECT_EQ(state.error, std::optional<std::string>(
                               "Serialization error: missing data field in response envelope"));
}

TEST(SettingsWindow, WhatTheServiceCouldNotEndReplacesSignedOut) {
    struct Case {
        cloud_api::SignOutEverywhereReport report;
        std::optional<std::string> info;
        std::optional<std::string> error;
    };
    // A count of sessions left open outranks a failed logout: with 3 not ended and logout_failed
    // set, only the count is reported. The count also picks the wording, "1 session" or "3
    // sessions". In each row exactly one of info and error is set.
    const Case cases[] = {
        {{}, "Signed out.", std::nullopt},
        {{.not_ended = 1}, std::nullopt, "Signed out, but 1 session could not be ended."},
        {{.not_ended = 3, .logout_failed = true},
         std::nullopt,
         "Signed out, but 3 sessions could not be ended."},
        {{.list_failed = true},
         std::nullopt,
         "Signed out on this computer, but your other sessions could not be listed, so they "
         "were not ended."},
        {{.logout_failed = true},
         std::nullopt,
         "Signed out on this computer, but the service could not end this session."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.not_ended);
        State state = make_state(tarvex_ui::testing::cloud_handle(true));
        const Update out = account_update(state, SignOut{});
        // Signing out is asked of the application at once; its report comes back later as
        // SignOutFinished, which the test makes by hand from the row.
        ASSERT_TRUE(out.request.has_value());
        (void)account_update(state, SignOutFinished{c.report});
        EXPECT_EQ(state.info, c.info);
        EXPECT_EQ(state.error, c.error);
    }
}

} // namespace
} // namespace tarvex_ui::windows::settings::account
