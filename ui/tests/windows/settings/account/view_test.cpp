/*
 * Renders account_view for prepared states and reads back its texts and the messages its controls
 * carry. What the section shows depends on two sources, the account snapshot published through the
 * cloud handle and the window's own State, so the table test sets both for each case and checks
 * which texts appear, in what order, and which must not. The second test presses controls without
 * running an update, so nothing it reads changes the state.
 */
#include "windows/settings/account/view.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tarvex_ui::windows::settings::account {
namespace {

using tarvex_ui::testing::settings_look;

namespace element = tarvex_toolkit::element;

// Whether `wanted` appear in `texts` in that order, others between them allowed.
bool in_order(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    auto at = texts.begin();
    for (const std::string& text : wanted) {
        // Each search starts after the previous match. With texts {A, B, C} and wanted {C, A}, C
        // is found last, nothing is left to search for A, and the result is false.
        at = std::find(at, texts.end(), text);
        if (at == texts.end()) return false;
        // Stepping past the match means a text wanted twice must also occur twice.
        ++at;
    }
    return true;
}

// The snapshot is published before make_state, so the state starts out with it. signed_in is read
// first because the snapshot is moved away afterwards.
State state_on(cloud_records::CloudAccountSnapshot snapshot) {
    auto handle = tarvex_ui::testing::cloud_handle(snapshot.signed_in);
    handle.account.publish(std::move(snapshot));
    return make_state(handle);
}

// The record's own email_verified and needs_nickname stay false in all cases. The cases set the
// flags of the same name on the snapshot, and those decide what is shown: account("rook") with the
// snapshot's email_verified set has to read "verified".
cloud_records::AccountInfo account(std::optional<std::string> nickname) {
    return {.user_id = std::nullopt,
            .email = "me@example.com",
            .nickname = std::move(nickname),
            .email_verified = false,
            .needs_nickname = false};
}

TEST(SettingsWindow, TheAccountSectionShowsEachOfItsStates) {
    // snapshot is what the application published, and window then edits the state made from it.
    // shown must appear in the given order with other texts allowed between; hidden must not
    // appear at all.
    struct Case {
        std::string_view name;
        cloud_records::CloudAccountSnapshot snapshot;
        std::function<void(State&)> window;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const auto nothing = [](State&) {};
    const std::string verify_panel =
        "Verify your email to use cloud features (friends, sharing, sync).";
    // Texts are compared whole, never as parts. That is why "verified" can be hidden while "not
    // verified" is shown, and "Sign in" hidden while "Signed in." is shown. The two code-step
    // cases differ only in the address: an empty one stays on that step but drops the sentence
    // naming where the code went.
    const Case cases[] = {
        {"e-mail step",
         {},
         nothing,
         {"Account", "Sign in",
          "We'll email you a one-time code — there is no password. New to tarvex? Just enter your "
          "email; your account is created automatically.",
          "Email me a code", "I already have a code"},
         {"Check your email", "Checking account status…"}},
        {"code step",
         {},
         [](State& s) { s.pending_address = "me@example.com"; },
         {"Check your email",
          "We emailed a code to me@example.com. Paste it below — codes expire after 15 minutes.",
          "Sign in", "Resend code", "Back"},
         {"Email me a code"}},
        {"code step without an address",
         {},
         [](State& s) { s.pending_address = ""; },
         {"Check your email", "Sign in", "Resend code", "Back"},
         {"We emailed a code to . Paste it below — codes expire after 15 minutes."}},
        {"checking, signed in without a record",
         {.signed_in = true, .refreshing = true, .email_verified = true},
         nothing,
         {"Account", "Checking account status…", "Signed in.", "Change nickname", "Sign out"},
         {verify_panel, "Sign in"}},
        {"unverified and still to be named",
         {.account = account(std::nullopt), .signed_in = true, .needs_nickname = true},
         nothing,
         {"me@example.com", "not verified", "Signed in (no nickname yet)", verify_panel, "Verify",
          "Email me a code", "Re-check", "Choose your nickname",
          "This is your public handle — others find and friend you by it.", "Claim handle",
          "Sign out"},
         {"verified", "Change nickname"}},
        {"editing the nickname",
         {.account = account("rook"), .signed_in = true, .email_verified = true},
         [](State& s) { s.editing_nickname = true; },
         {"me@example.com", "verified", "Signed in as rook", "Save", "Cancel",
          "Changing your nickname changes how others find you.", "Sign out"},
         {verify_panel, "Change nickname", "not verified"}},
        {"status lines",
         {},
         [](State& s) {
             // All three may be set at once. None replaces another, and they follow the form in
             // this order: busy, error, info.
             s.busy = "Sending…";
             s.error = "Enter a valid email address.";
             s.info = "Signed out.";
         },
         {"Email me a code", "Sending…", "Enter a valid email address.", "Signed out."},
         {}},
        {"signed out by the service",
         {.status = std::string(cloud_records::kSessionEndedStatus)},
         nothing,
         {"Email me a code", std::string(cloud_records::kSessionEndedStatus)},
         {}},
        {"signed out by the service, said by this window already",
         {.status = std::string(cloud_records::kSessionEndedStatus)},
         [](State& s) { s.info = std::string(cloud_records::kSessionEndedStatus); },
         {std::string(cloud_records::kSessionEndedStatus)},
         {}},
        {"a status while signed in is not a sign-out",
         {.signed_in = true, .email_verified = true, .status = "HTTP 503: down"},
         nothing,
         {"Sign out"},
         {"HTTP 503: down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = state_on(c.snapshot);
        c.window(state);
        const auto texts = element::texts(account_view(state, settings_look()));
        // On failure all the rendered texts are printed, since a false result alone does not tell
        // which one was missing or out of place.
        EXPECT_TRUE(in_order(texts, c.shown)) << fmt::format("{}", fmt::join(texts, " | "));
        for (const std::string& text : c.hidden) {
            EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
        }
        // The reason for a sign-out is said once.
        EXPECT_LE(std::count(texts.begin(), texts.end(),
                             std::string(cloud_records::kSessionEndedStatus)),
                  1);
    }
}

// The view never turns a press away: a busy form's buttons still send, and the update drops
// what it must. The links and inputs carry what the form holds.
TEST(SettingsWindow, AccountControlsAlwaysSendWhatTheFormHolds) {
    State state = state_on({});
    state.email = "  me@example.com ";
    // A request is under way, yet the button below must still carry its message.
    state.busy = "Emailing you a code…";
    const auto signed_out = account_view(state, settings_look());
    EXPECT_TRUE(element::find_by_id(signed_out, "settings-account-email-code").message());
    const auto have_code = element::find_by_id(signed_out, "settings-account-have-code").message();
    ASSERT_TRUE(have_code.has_value());
    // The link trims the typed address before putting it into its message.
    EXPECT_EQ(std::get<SetPendingAddress>(*have_code).address,
              std::optional<std::string>("me@example.com"));

    // Without an address the code step asks for one, and Enter there submits the code.
    state.pending_address = "";
    // A tree shows the state it was built from, so it has to be built again after each change.
    const auto code_step = account_view(state, settings_look());
    const auto email = element::find_by_id(code_step, "settings-account-email");
    ASSERT_TRUE(email);
    EXPECT_TRUE(email.submit() && std::holds_alternative<VerifyRequested>(*email.submit()));
    const auto back = element::find_by_id(code_step, "settings-account-change-address").message();
    ASSERT_TRUE(back.has_value());
    // nullopt leads back to the e-mail step; an empty string here would keep the form on the code
    // step.
    EXPECT_EQ(std::get<SetPendingAddress>(*back).address, std::nullopt);

    State signed_in =
        state_on({.account = account("rook"), .signed_in = true, .email_verified = true});
    const auto body = account_view(signed_in, settings_look());
    const auto box = element::find_by_id(body, "settings-account-sign-out-everywhere");
    EXPECT_EQ(box.text(), "also sign out everywhere (all devices)");
    // toggle(true) gives the message for switching the box on. It is checked for presence first,
    // because the next line dereferences it.
    ASSERT_TRUE(box.toggle(true).has_value());
    EXPECT_TRUE(std::get<SignOutEverywhereToggled>(*box.toggle(true)).on);
}

} // namespace
} // namespace tarvex_ui::windows::settings::account
