/*
 * Drives the settings window as the application would: messages go into `settings_window_update`,
 * and the tests look at the changed `State`, the returned `Update::outcome` and the
 * `Update::task`. An outcome carries what the application has to apply, such as an edit to its own
 * settings, while a task carries requests that run later and answer with another message. The
 * plain tests hand in such answers themselves. The cloud fixture instead runs the tasks against a
 * local HTTP server and feeds the answers back, so request bodies and reply handling are covered
 * as well.
 */
#include "windows/settings_window/settings_window.hpp"

#include "account/client/http_service.hpp"
#include "element/inspect.hpp"
#include "support/app_fixture.hpp"
#include "testing/http_server.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings_window {
namespace {

using tarvex_records::settings::Settings;
using ::testing::ElementsAre;

// Signed in or out, the window starts from default settings, so each test sees just the changes it
// makes itself.
State window_state(bool signed_in = false) {
    return make_state(testing::window_id(5), testing::cloud_handle(signed_in), Settings{});
}

// The settings an outcome's edit gives when applied to `base`; none when it is no edit.
std::optional<Settings> edited(const Outcome& outcome, Settings base = {}) {
    const auto* changed = std::get_if<outcome::SettingsChanged>(&outcome);
    if (!changed) return std::nullopt;
    // `base` is a by-value copy, so the edit changes neither the caller's settings nor the
    // window's. Tests pass a `base` of their own when they need to see what the edit removes or
    // leaves alone.
    changed->edit(base);
    return base;
}

TEST(SettingsWindow, NumericInputsCommitOnlyValuesInTheirRange) {
    struct Case {
        Message input;
        Message commit;
        // Null means that the commit must be refused, otherwise it is the check the settings have
        // to meet afterwards.
        std::function<bool(const Settings&)> holds;
    };
    const auto font = [](float size) {
        // The size is captured by copy because the returned lambda outlives the call. Exact float
        // comparison is fine here, as 8 and 40 have exact float values.
        return [size](const Settings& s) { return s.terminal_font_size == size; };
    };
    // The length is optional: `std::nullopt` is what a blank input commits, meaning no fixed
    // length.
    const auto line = [](std::optional<std::uint16_t> length) {
        return [length](const Settings& s) { return s.terminal_line_length == length; };
    };
    const auto scrollback = [](std::uint64_t lines) {
        return [lines](const Settings& s) { return s.scrollback_length == lines; };
    };
    // Each range is probed on both sides of its limits: font size 8 to 40, line length 20 to 1000,
    // scrollback 100 to 10000000. So 19 is refused and 20 taken, 1000 taken and 1001 refused.
    // Surrounding spaces and a leading plus are accepted, while a word or a negative number is
    // not.
    const Case cases[] = {
        {FontSizeInput{"7.5"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"41"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"big"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{" 8 "}, FontSizeCommit{}, font(8)},
        {FontSizeInput{"40"}, FontSizeCommit{}, font(40)},
        {LineLengthInput{"19"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"1001"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"20"}, LineLengthCommit{}, line(20)},
        {LineLengthInput{"1000"}, LineLengthCommit{}, line(1000)},
        {LineLengthInput{"  "}, LineLengthCommit{}, line(std::nullopt)},
        {ScrollbackInput{"99"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"10000001"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"-100"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"100"}, ScrollbackCommit{}, scrollback(100)},
        {ScrollbackInput{"+10000000"}, ScrollbackCommit{}, scrollback(10'000'000)},
    };
    for (const Case& c : cases) {
        // The trace shows the index of the case, found by pointer distance. That works only while
        // `c` is a reference into the array, not a copy.
        SCOPED_TRACE(&c - cases);
        State state = window_state();
        // A length is set beforehand so that the blank input has something to clear.
        state.working.terminal_line_length = 80;
        // Taken before the typing message, so that typing a refused value is shown to leave the
        // settings alone as well as committing it.
        const Settings before = state.working;
        (void)settings_window_update(state, c.input);
        // The text is sent first and the commit second, and it is the commit's outcome that is
        // checked.
        const Update update = settings_window_update(state, c.commit);
        // An empty `std::function` converts to false, which picks the refused branch.
        if (!c.holds) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(update.outcome));
            EXPECT_EQ(state.working, before);
            continue;
        }
        EXPECT_TRUE(c.holds(state.working));
        // The edit touches its own field only when the application applies it.
        Settings elsewhere;
        // These settings differ from the window's in another field. An edit that wrote back the
        // window's whole copy would undo this theme.
        elsewhere.theme = "Changed elsewhere";
        elsewhere.terminal_line_length = 80;
        const auto applied = edited(update.outcome, elsewhere);
        ASSERT_TRUE(applied.has_value());
        EXPECT_TRUE(c.holds(*applied));
        EXPECT_EQ(applied->theme, "Changed elsewhere");
    }
}

TEST(SettingsWindow, SeparatorKeepsFourCharactersAndTogglesApplyAtOnce) {
    State state = window_state();
    // The limit counts characters and not bytes. The arrow takes three bytes in UTF-8, so "ab→d"
    // is four characters but six bytes, and a cut after four bytes would split the arrow.
    const Update separator = settings_window_update(state, SeparatorInput{"ab→de"});
    EXPECT_EQ(state.separator_text, "ab→d");
    // The edit comes with the input message itself, as no commit message follows for the
    // separator.
    EXPECT_EQ(edited(separator.outcome)->command_separator, "ab→d");

    const Update toggled = settings_window_update(state, AutoUpdateCheckToggled{false});
    EXPECT_FALSE(edited(toggled.outcome)->auto_check_for_updates);
    // Turning the check off also asks the application to delete the stored seed, through a flag
    // beside the edit.
    EXPECT_TRUE(std::get<outcome::SettingsChanged>(toggled.outcome).delete_update_check_seed);
}

TEST(SettingsWindow, ThemeTweaksApplyOnCommitUnderTheThemesTableName) {
    State state = window_state();
    (void)settings_window_update(state, ThemeSelected{"nord"});
    // Moving the slider changes the window's state but yields no outcome, so a drag does not send
    // the application an edit at every step.
    const Update moved = settings_window_update(state, TweakChanged{0.25F, Tweak::Contrast});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(moved.outcome));

    const Update committed = settings_window_update(state, TweakCommitted{});
    const auto applied = edited(committed.outcome);
    ASSERT_TRUE(applied.has_value());
    // The theme was selected as "nord", but its tweaks are filed under "Nord". The edit was
    // applied to default settings, so the entry can only come from the edit.
    EXPECT_EQ(applied->theme_tweaks.at("Nord").contrast, 0.25F);

    // Back at neutral, the entry goes rather than being saved as zeros.
    Settings saved;
    // The entry is put in first so that its absence afterwards shows that the edit removed it.
    saved.theme_tweaks["Nord"].contrast = 0.25F;
    const Update reset = settings_window_update(state, TweaksReset{});
    EXPECT_FALSE(edited(reset.outcome, saved)->theme_tweaks.contains("Nord"));
}

TEST(SettingsWindow, NeutralTweaksLeaveNoEntryButAnOverrideKeepsIt) {
    State state = window_state();
    (void)settings_window_update(state, TweakChanged{0.5F, Tweak::Brightness});
    (void)settings_window_update(state, TweakCommitted{});
    (void)settings_window_update(state, TweakChanged{0.0F, Tweak::Brightness});
    Settings saved;
    saved.theme_tweaks["Tarvex"].brightness = 0.5F;
    // Brightness went to 0.5, was committed, and then came back to 0, so this second commit has to
    // erase what the first one saved. "Tarvex" is the table name of the theme that default
    // settings use.
    const auto back = edited(settings_window_update(state, TweakCommitted{}).outcome, saved);
    EXPECT_FALSE(back->theme_tweaks.contains("Tarvex"));
    // The window's own copy drops the entry as well and stays in step with what the application
    // saves.
    EXPECT_FALSE(state.working.theme_tweaks.contains("Tarvex"));

    (void)settings_window_update(state, ColorSlotClicked{"warn"});
    (void)settings_window_update(
        state, ColorPicked{{widgets::color_picker::PickerPart::Hue, true, 120, 0}});
    // Resetting the tweaks puts the sliders back but leaves colour overrides alone. The picked
    // "warn" colour therefore keeps the entry alive although its tweaks are neutral.
    const auto kept = edited(settings_window_update(state, TweaksReset{}).outcome);
    EXPECT_TRUE(kept->theme_tweaks.contains("Tarvex"));
}

// Walks one state through the picker's life, so the steps depend on their order: open, switch,
// close, drag, release, reset, and then the ways in which other actions close it.
TEST(SettingsWindow, ColourPickerEditsTheChosenSlotsOverride) {
    using widgets::color_picker::PickerPart;
    State state = window_state();
    (void)settings_window_update(state, ThemeSelected{"dracula"});

    (void)settings_window_update(state, ColorSlotClicked{"foreground"});
    ASSERT_TRUE(state.color_picker.has_value());
    EXPECT_EQ(state.color_picker->slot, "foreground");
    (void)settings_window_update(state, ColorSlotClicked{"ansi1"});
    // Clicking another slot moves the open picker there, while clicking the same slot again closes
    // it.
    EXPECT_EQ(state.color_picker->slot, "ansi1");
    (void)settings_window_update(state, ColorSlotClicked{"ansi1"});
    EXPECT_FALSE(state.color_picker.has_value());
    // A name that is no slot still opens, on the fallback grey.
    (void)settings_window_update(state, ColorSlotClicked{"accent"});
    // Grey has no saturation, which is how the fallback is recognised without fixing its
    // brightness.
    EXPECT_EQ(state.color_picker->hsv.saturation, 0.0F);

    (void)settings_window_update(state, ColorSlotClicked{"background"});
    // Dragging moves the override along and applies nothing; the release applies it.
    const Update dragged = settings_window_update(
        state, ColorPicked{{PickerPart::SaturationValue, false, 1.0F, 1.0F}});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(dragged.outcome));
    // A copy of the string, because the release below overwrites the override. The drag set
    // saturation and value to 1 but kept the hue of the theme's background.
    const std::string moved = state.working.theme_tweaks.at("Dracula").overrides.at("background");
    const Update released =
        settings_window_update(state, ColorPicked{{PickerPart::Hue, true, 0, 0}});
    // Hue 0 joins the saturation 1 and value 1 left by the drag, which is pure red: 255, 0, 0, or
    // "#ff0000". The result shows that the two parts of the picker add up instead of starting
    // over.
    EXPECT_EQ(edited(released.outcome)->theme_tweaks.at("Dracula").overrides.at("background"),
              "#ff0000");
    EXPECT_NE(moved, "#ff0000");

    const Update reset = settings_window_update(state, ColorSlotReset{});
    // Resetting a slot closes the picker too, which sets up the checks below for messages that
    // arrive with none open.
    EXPECT_FALSE(state.color_picker.has_value());
    EXPECT_FALSE(edited(reset.outcome)->theme_tweaks.contains("Dracula"));
    // Without an open picker, picking and resetting do nothing.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        settings_window_update(state, ColorPicked{{PickerPart::Hue, true, 0, 0}}).outcome));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        settings_window_update(state, ColorSlotReset{}).outcome));

    (void)settings_window_update(state, ColorSlotClicked{"warn"});
    (void)settings_window_update(state, ColorPicked{{PickerPart::Hue, true, 200, 0}});
    (void)settings_window_update(state, ThemeSelected{"Nord"});
    // The open slot belongs to the theme it was opened for, so choosing another theme closes the
    // picker.
    EXPECT_FALSE(state.color_picker.has_value());
    (void)settings_window_update(state, ThemeSelected{"Dracula"});
    (void)settings_window_update(state, ColorSlotClicked{"warn"});
    const Update cleared = settings_window_update(state, OverridesCleared{});
    EXPECT_FALSE(state.color_picker.has_value());
    Settings saved;
    // The saved colour is not the one picked in the window. Clearing still removes it, since the
    // edit acts on the settings it is given and not on a remembered value.
    saved.theme_tweaks["Dracula"].overrides["warn"] = "#123456";
    EXPECT_FALSE(edited(cleared.outcome, saved)->theme_tweaks.contains("Dracula"));
}

TEST(SettingsWindow, LicencesAreParsedOnceAndShown) {
    State state = window_state();
    (void)settings_window_update(state, SelectSection{Section::Licenses});
    ASSERT_TRUE(state.licenses);
    // The address is remembered to tell a kept document from a second parse with equal content.
    const auto* parsed = state.licenses.get();
    (void)settings_window_update(state, SelectSection{Section::Account});
    (void)settings_window_update(state, SelectSection{Section::Licenses});
    EXPECT_EQ(state.licenses.get(), parsed);

    // The first block must be a heading, as `std::get` throws on any other kind of block.
    const std::string text = tarvex_toolkit::markdown::plain_text(
        std::get<tarvex_toolkit::markdown::Heading>(state.licenses->blocks.front().content)
            .content);
    EXPECT_EQ(text, "Open Source Licenses");
    std::vector<std::string> sections;
    for (const auto& block : state.licenses->blocks) {
        const auto* heading = std::get_if<tarvex_toolkit::markdown::Heading>(&block.content);
        // Headings of other levels, the title among them, are passed over, so the list below holds
        // just the main sections in document order.
        if (heading && heading->level == 2) {
            sections.push_back(tarvex_toolkit::markdown::plain_text(heading->content));
        }
    }
    EXPECT_THAT(sections, ElementsAre("Fonts", "Icons", "Compiler runtime libraries",
                                      "License texts", "Software libraries"));
}

TEST(SettingsWindow, NicknamesAreCheckedBeforeTheyAreSent) {
    struct Case {
        std::string nickname;
        // Empty when the nickname is accepted.
        std::optional<std::string> error;
    };
    const std::string rule = "Nickname must be 3-24 characters: letters, digits, '-' or '_'.";
    // Blank input has a message of its own, while the other refusals share the rule. Lengths 2 and
    // 25 fall just outside and 24 just inside. "a b c" and "é-abc" have a fitting length and fail
    // on their characters, so letters means ASCII letters.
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
    State state = window_state();
    (void)settings_window_update(state, EmailInput{"no-at-sign"});
    // A refused request is seen twice over: no task is returned and the reason stands in
    // `state.error`.
    EXPECT_TRUE(settings_window_update(state, EmailCodeRequested{}).task.is_none());
    EXPECT_EQ(state.error, std::optional<std::string>("Enter a valid email address."));

    (void)settings_window_update(state, EmailInput{" someone@ "});
    // The check is loose: "someone@" has nothing after the sign and still passes. Its surrounding
    // spaces are dropped, as the pending address shows further down.
    EXPECT_EQ(settings_window_update(state, EmailCodeRequested{}).task.name(), "email_login_code");
    EXPECT_EQ(state.busy, std::optional<std::string_view>("Emailing you a code…"));
    // The first request has not been answered yet, so `busy` is still set and a second click
    // starts nothing.
    EXPECT_TRUE(settings_window_update(state, EmailCodeRequested{}).task.is_none());

    (void)settings_window_update(state, EmailCodeSent{{}});
    // The address is recorded when the service has answered, so that the code typed next goes with
    // the address it was sent to.
    EXPECT_EQ(state.pending_address, std::optional<std::string>("someone@"));
    (void)settings_window_update(state, CodeInput{"abc"});
    EXPECT_TRUE(settings_window_update(state, VerifyRequested{}).task.is_none());
    // Codes are reduced to their digits, and "abc" has none, so there is nothing to send.
    EXPECT_EQ(state.error, std::optional<std::string>("Paste the code from the email."));
}

TEST(SettingsWindow, VerifyAnswersSignInOrExplainTheFailure) {
    State state = window_state();
    // Set by hand to stand for a running request, since the answer is handed in directly.
    state.busy = "Verifying…";
    const Update invalid = settings_window_update(
        state,
        Verified{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    // The general not-found error is reworded for this form. The same error on a key revocation
    // keeps its general text, as the security test shows.
    EXPECT_EQ(state.error,
              std::optional<std::string>("That code is invalid or expired — request a new one."));
    // A failed answer has to end the busy state as well, or the form would stay blocked.
    EXPECT_FALSE(state.busy.has_value());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(invalid.outcome));

    state.pending_address = "a@b.c";
    // A list that is loaded but empty, left from before the sign-in.
    state.api_keys.emplace();
    const Update ok = settings_window_update(
        state, Verified{cloud_records::AuthSession{
                   .session_token = "t", .user = {}, .needs_nickname = true}});
    // `needs_nickname` in the answer picks this text, with its request to choose one.
    EXPECT_EQ(state.info,
              std::optional<std::string>("Signed in! Choose a nickname to claim your handle."));
    EXPECT_FALSE(state.pending_address.has_value());
    // Back to not loaded rather than empty, so that the next visit to Security fetches the lists
    // for the new session.
    EXPECT_FALSE(state.api_keys.has_value());
    // The session leaves the window through the outcome, and it is up to the application to act on
    // it.
    EXPECT_EQ(std::get<outcome::SignedIn>(ok.outcome).session.session_token, "t");
}

TEST(SettingsWindow, SecurityAnswersShowErrorsAndRevocationsReloadTheLists) {
    State state = window_state(/*signed_in=*/true);
    (void)settings_window_update(
        state,
        ApiKeyCreated{std::unexpected(cloud::CloudError{cloud::CloudError::SignInRequired{"x"}})});
    // The payload "x" does not appear: the page explains this error in its own words.
    EXPECT_EQ(state.security_error,
              std::optional<std::string>(
                  "Creating API keys requires being logged in (not just an API key)."));

    const Update revoked = settings_window_update(
        state,
        ApiKeyRevoked{std::unexpected(cloud::CloudError{cloud::CloudError::NotFoundOrNoAccess{}})});
    EXPECT_EQ(state.security_error, std::optional<std::string>("Not found or no access"));
    // Both lists are fetched again even though the revocation failed, so the page shows what the
    // service holds and not a guess.
    EXPECT_THAT(revoked.task.names(), ElementsAre("list_api_keys", "list_sessions"));

    // The lists load once, on the first visit.
    State fresh = window_state(/*signed_in=*/true);
    EXPECT_EQ(settings_window_update(fresh, SelectSection{Section::Security}).task.names().size(),
              2U);
    // An empty list counts as loaded. Filling the keys alone is enough to stop the reload,
    // although the sessions are still missing.
    fresh.api_keys.emplace();
    EXPECT_TRUE(settings_window_update(fresh, SelectSection{Section::Security}).task.is_none());
}

TEST(SettingsWindow, CreatedKeyIsShownOnceReadOnlyAndSelectable) {
    State state = window_state(/*signed_in=*/true);
    state.section = Section::Security;
    state.created_key = cloud_records::CreatedApiKey{{}, "tvx_secret"};
    const auto view = settings_window_view(state);
    const auto key = tarvex_toolkit::element::find_by_id(view, "settings-created-key");
    ASSERT_TRUE(key);
    const auto* props = key.props<tarvex_toolkit::element::TextInputProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->value, "tvx_secret");
    EXPECT_TRUE(props->selectable);
    // With no handler for edits the field is read-only, while `selectable` still lets the user
    // mark the key and copy it.
    EXPECT_FALSE(key.input("edited").has_value());
}

// Connects a window state to a real cloud client that talks to a local test server. GoogleTest
// builds a new fixture for each test, so routes and recorded requests do not carry over between
// tests, though they do between the cases of a loop within one.
class SettingsWindowCloudTest : public ::testing::Test {
protected:
    State signed_in_state(std::string email) { return state_with_account(std::move(email)); }
    // Signed in when the snapshot holds an account with `email`, else signed out.
    State state_with_account(std::optional<std::string> email) {
        // The client gets a credential in either case. Whether the window counts as signed in is
        // decided by the snapshot alone.
        cloud::CredentialSlot slot(cloud::CloudCredential{"token"});
        auto service = cloud::http_cloud_service(server_.url(""), "1.0.0");
        auto client =
            std::make_shared<const cloud::CloudApiClient>(server_.url(""), slot, *service);
        cloud_records::CloudAccountSnapshot snapshot;
        // Tests for presence, not content: an empty string still makes a signed-in account, one
        // without an address, which the next test relies on.
        if (email) {
            snapshot.signed_in = true;
            snapshot.email_verified = true;
            snapshot.account = cloud_records::UserProfile{.user_id = std::nullopt,
                                                          .email = std::move(*email),
                                                          .nickname = std::nullopt,
                                                          .email_verified = true,
                                                          .needs_nickname = false};
        }
        return make_state(
            testing::window_id(5),
            {.client = std::move(client), .account = cloud_records::AccountCell(snapshot)},
            Settings{});
    }
    tarvex_testing::HttpServer server_;
};

// Settles which address goes with a typed code: the one the code was sent to, then the account's,
// and the form's only when nobody is signed in.
TEST_F(SettingsWindowCloudTest, ACodeIsForTheAddressItWasSentToElseTheAccountsElseTheForms) {
    struct Case {
        std::string_view name;
        std::optional<std::string> sent_to;
        std::optional<std::string> account_email;
        std::string_view typed;
        std::string_view asked_for; ///< empty: nothing is sent and the form asks for an address
    };
    // An empty sent-to address is treated like none and falls back to the account's. An account
    // with an empty address does not fall back to the typed one but asks for it, while without an
    // account the typed address is used with its spaces trimmed.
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
        State state = state_with_account(c.account_email);
        // Set directly, in place of asking for a code and handling the answer.
        state.pending_address = c.sent_to;
        (void)settings_window_update(state, EmailInput{std::string(c.typed)});
        (void)settings_window_update(state, CodeInput{"123456"});
        const Update verify = settings_window_update(state, VerifyRequested{});
        if (c.asked_for.empty()) {
            EXPECT_TRUE(verify.task.is_none());
            EXPECT_EQ(state.error,
                      std::optional<std::string>(
                          "Enter your email first so we know which account the code is for."));
            continue;
        }
        // Runs the task's first piece of work, which sends the request and returns the message
        // that answers it.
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
    State state = signed_in_state("me@example.com");

    (void)settings_window_update(state, CodeInput{" 12 34-56 "});
    // Spaces and dashes are dropped from the pasted " 12 34-56 ", which leaves "123456" for the
    // request body.
    const Update verify = settings_window_update(state, VerifyRequested{});
    auto answer = verify.task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::get<Verified>(*answer).result.has_value());
    (void)settings_window_update(state, std::move(*answer));

    // Account requests run one at a time, so the verification's answer is given to the state
    // before the resend is asked for.
    const Update resend = settings_window_update(state, ResendRequested{});
    auto resent = resend.task.run_work(0);
    ASSERT_TRUE(resent.has_value());
    (void)settings_window_update(state, std::move(*resent));
    EXPECT_EQ(state.info, std::optional<std::string>("If that address has an account, a fresh "
                                                     "code is on its way (it replaces any earlier "
                                                     "one)."));

    const auto requests = server_.requests();
    // Exactly two requests, in the order they were run. The resend carries the address alone,
    // without a code.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].body, R"({"email":"me@example.com","code":"123456"})");
    EXPECT_EQ(requests[1].body, R"({"email":"me@example.com"})");
}

TEST_F(SettingsWindowCloudTest, FriendsLoadOnceForAVerifiedAccount) {
    server_.route(
        "GET", "/me/friends",
        tarvex_testing::json_reply(
            200, R"([{"user_id":"0b9c6f1e-2d3a-4c5b-8e7f-101112131415","nickname":"rook"}])"));
    State state = signed_in_state("me@example.com");

    const Update entered = settings_window_update(state, SelectSection{Section::Friends});
    ASSERT_THAT(entered.task.names(), ElementsAre("list_friends"));
    // A second visit while the list is on its way asks again for nothing.
    EXPECT_TRUE(settings_window_update(state, SelectSection{Section::Friends}).task.is_none());
    // The task of the first visit runs only now, after the second visit, so that visit really fell
    // into the time of waiting.
    auto answer = entered.task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    (void)settings_window_update(state, std::move(*answer));
    ASSERT_TRUE(state.social.friends.has_value());
    EXPECT_EQ(state.social.friends->at(0).nickname, std::optional<std::string>("rook"));
    // The row's id is built from the friend's user id and not from the nickname.
    EXPECT_TRUE(tarvex_toolkit::element::find_by_id(settings_window_view(state),
                                                    "social-friend-0b9c6f1e-2d3a-4c5b-8e7f-"
                                                    "101112131415"));
    // Now the list itself prevents another request, where before it was the one still on its way.
    EXPECT_TRUE(settings_window_update(state, SelectSection{Section::Friends}).task.is_none());

    // Signing out forgets them.
    (void)settings_window_update(state, SignOut{});
    // The list goes with the sign-out message itself, before any task it may return has run.
    EXPECT_FALSE(state.social.friends.has_value());
}

TEST_F(SettingsWindowCloudTest, FriendsAskForAVerifiedEmailInsteadOfAnError) {
    // The service refuses although the snapshot says the address is verified. The page has to go
    // by the code in the reply.
    server_.route(
        "GET", "/me/friends",
        tarvex_testing::json_reply(403, R"({"error":"verify first","code":"email_not_verified"})"));
    State state = signed_in_state("me@example.com");
    const Update entered = settings_window_update(state, SelectSection{Section::Friends});
    (void)settings_window_update(state, std::move(*entered.task.run_work(0)));
    // The refusal becomes a flag that switches the page to its prompt, and it must not show up as
    // an error as well.
    EXPECT_TRUE(state.social.email_verification_needed);
    EXPECT_FALSE(state.social.error.has_value());
    EXPECT_TRUE(tarvex_toolkit::element::find_by_id(settings_window_view(state),
                                                    "settings-friends-verify"));

    // An unverified account starts no request at all.
    State unverified = window_state(/*signed_in=*/true);
    EXPECT_TRUE(settings_window_update(unverified, SelectSection{Section::Friends}).task.is_none());
}

} // namespace
} // namespace tarvex_ui::windows::settings_window
