/*
 * Builds settings window and page states by hand, draws them into element trees and inspects those
 * trees by id, text, style and colour, with no screen involved. The id test draws the pages one by
 * one and then the whole window, while the other tests go through `settings_window_view` and
 * choose the page with `State::section`. Where a click matters, the message is taken out of the
 * drawn button and handed to `settings_window_update`, so view and update are tested as a pair.
 * The account behind a state comes from a cloud handle, and its snapshot decides between the
 * signed-out, unverified and verified forms.
 */
#include "windows/settings/view.hpp"

#include "element/inspect.hpp"
#include "look/theme.hpp"
#include "looks/settings_look.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "window/window_id.hpp"
#include "windows/settings/account/view.hpp"
#include "windows/settings/preferences/update.hpp"
#include "windows/settings/preferences/view.hpp"
#include "windows/settings/security/view.hpp"
#include "windows/settings/social/view.hpp"
#include "windows/settings/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace tarvex_ui::windows::settings {
namespace {

using tarvex_ui::testing::settings_look;

namespace element = tarvex_toolkit::element;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A kind missing from this list is passed over by `control_ids`, so its elements escape the id
// checks below. A new kind of control has to be added here to be covered.
bool is_control(element::Kind kind) {
    constexpr std::array kControls = {element::Kind::Button,   element::Kind::TextInput,
                                      element::Kind::Checkbox, element::Kind::Radio,
                                      element::Kind::Toggler,  element::Kind::PickList,
                                      element::Kind::Slider,   element::Kind::TextEditor};
    return std::find(kControls.begin(), kControls.end(), kind) != kControls.end();
}

// The ids of the controls a user can work in `view`, in tree order; "" for one without.
template <typename M> std::vector<std::string> control_ids(const element::Element<M>& view) {
    std::vector<std::string> ids;
    for (const auto& found : element::find_all(
             view, [](const element::Node& node) { return is_control(node.kind()); })) {
        // An id-less control is kept as "" rather than dropped, so the prefix check in the first
        // test fails on it instead of never seeing it.
        ids.push_back(found.id());
    }
    return ids;
}

// Starts from the signed-in test handle, whose e-mail is not verified, and publishes an edited
// copy of its snapshot. The handle is returned after publishing, so states made from it see the
// verified account from the start.
tarvex_cloud::account::client::CloudAccountHandle signed_in_account() {
    tarvex_cloud::account::client::CloudAccountHandle handle =
        tarvex_ui::testing::cloud_handle(true);
    tarvex_cloud::account::records::CloudAccountSnapshot snapshot = *handle.account.load();
    // Verification is recorded both on the snapshot and inside the account, and both are set so
    // that the two agree.
    snapshot.email_verified = true;
    snapshot.account = tarvex_records::settings::AccountInfo{.user_id = std::nullopt,
                                                             .email = "me@example.com",
                                                             .nickname = "rook",
                                                             .email_verified = true,
                                                             .needs_nickname = false};
    handle.account.publish(std::move(snapshot));
    return handle;
}

TEST(SettingsWindow, EveryControlIsFoundByAnIdOfItsSection) {
    std::vector<std::vector<std::string>> account_forms;
    // The same state serves two forms: first the plain sign-in form, then, once `pending_address`
    // is set, the one that follows a sent code. The ids are collected before each change, since
    // the view depends on the state at that moment.
    account::State signed_out = account::make_state(tarvex_ui::testing::cloud_handle(false));
    account_forms.push_back(control_ids(account::account_view(signed_out, settings_look())));
    signed_out.pending_address = "me@example.com";
    account_forms.push_back(control_ids(account::account_view(signed_out, settings_look())));
    account::State signed_in = account::make_state(signed_in_account());
    account_forms.push_back(control_ids(account::account_view(signed_in, settings_look())));
    // Editing the nickname swaps in other controls, which the plain signed-in form would not show.
    signed_in.editing_nickname = true;
    account_forms.push_back(control_ids(account::account_view(signed_in, settings_look())));

    preferences::State preferences = preferences::make_state(Settings{});
    // The colour section is opened and a slot clicked so that the controls behind both steps are
    // in the tree too.
    preferences.colors_expanded = true;
    (void)preferences::preferences_update(preferences, preferences::ColorSlotClicked{"warn"});

    security::State security = security::make_state(signed_in_account());
    // The created key and the one-entry lists below fill parts of the page that an empty state
    // leaves without rows. Default entries are enough, because ids are checked and not contents.
    security.created_key = tarvex_cloud::cloud_api::CreatedApiKey{
        .id = {}, .api_key = "tvx_secret", .key_suffix = "secret"};
    security.api_keys = {tarvex_cloud::cloud_api::ApiKeyInfo{}};
    security.sessions = {tarvex_cloud::cloud_api::SessionInfo{}};

    social::State social = social::make_state(signed_in_account());
    social.friends = {tarvex_cloud::cloud_api::FriendView{}};

    struct Case {
        std::string_view section;
        std::vector<std::string> ids;
    };
    std::vector<Case> cases;
    for (std::vector<std::string>& ids : account_forms) {
        // The lists are moved out of `account_forms`, which is not read again after this loop. All
        // four forms share the section name "account".
        cases.push_back({"account", std::move(ids)});
    }
    cases.push_back(
        {"preferences", control_ids(preferences::preferences_view(preferences, settings_look()))});
    cases.push_back({"security", control_ids(security::security_view(security, settings_look()))});
    cases.push_back({"social", control_ids(social::social_panel_view(social, settings_look()))});
    // Found by these ids since before the ids named their section.
    const std::vector<std::string> kept = {"settings-created-key"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // An empty list would pass the loop below without a single check, so it has to fail here.
        EXPECT_THAT(c.ids, ::testing::Not(IsEmpty()));
        for (const std::string& id : c.ids) {
            if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
            // For the section "account" the id must begin with "settings-account-":
            // "settings-account-sign-out" passes, while "settings-sign-out" or "" fails.
            EXPECT_THAT(id, StartsWith("settings-" + std::string(c.section) + "-"));
        }
    }

    State window = make_state(tarvex_toolkit::window::WindowId{5}, signed_in_account(), Settings{});
    // The match is exact and ordered: the sidebar's entries come first, then the controls of
    // Account, the page a new window opens on. Sidebar ids begin with "section-", which is why the
    // window as a whole is not put through the prefix check above.
    EXPECT_THAT(control_ids(settings_window_view(window, settings_look())),
                ElementsAre("section-Account", "section-Preferences", "section-Security",
                            "section-Friends", "section-Licenses", "settings-account-edit-nickname",
                            "settings-account-sign-out", "settings-account-sign-out-everywhere"));
}

// Friends is the panel only for a verified e-mail the service has not refused; otherwise a
// prompt whose button goes to Account, also for nobody signed in.
TEST(SettingsWindow, FriendsAsksForAVerifiedEmailAndLeadsToAccount) {
    struct Case {
        std::string_view name;
        tarvex_cloud::account::client::CloudAccountHandle cloud;
        // Copied into `social.email_unverified`. It overrides a snapshot that says verified, as
        // the third case shows.
        bool refused;
        bool prompt;
    };
    const Case cases[] = {
        {"signed out", tarvex_ui::testing::cloud_handle(false), false, true},
        {"unverified", tarvex_ui::testing::cloud_handle(true), false, true},
        {"verified, refused by the service", signed_in_account(), true, true},
        {"verified", signed_in_account(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State window = make_state(tarvex_toolkit::window::WindowId{5}, c.cloud, Settings{});
        window.section = Section::Friends;
        window.social.email_unverified = c.refused;
        const auto view = settings_window_view(window, settings_look());
        EXPECT_EQ(static_cast<bool>(element::find_by_text(
                      view, "Verify your email to add friends and share maps")),
                  c.prompt);
        // The prompt and the panel's refresh button are expected as opposites, so a view showing
        // both, or neither, fails.
        EXPECT_EQ(static_cast<bool>(element::find_by_id(view, "settings-social-refresh")),
                  !c.prompt);
        if (!c.prompt) continue;
        // The button's own message is sent through the update, which proves where the button leads
        // and not just that it exists.
        const auto go = element::find_by_id(view, "settings-friends-go-to-account").message();
        ASSERT_TRUE(go.has_value());
        (void)settings_window_update(window, std::move(*go));
        EXPECT_EQ(window.section, Section::Account);
    }
}

// Every page draws in the look the window's view is handed, never in one of its own: the
// given look's styles are their own instances, and its danger colour is its own.
TEST(SettingsWindow, EveryPageDrawsInTheLookItIsGiven) {
    looks::SettingsLook given = looks::make_settings_look(tarvex_theme::look::theme_default());
    // A danger colour unlike the default theme's makes it visible when a page takes the colour
    // from somewhere else.
    given.theme.danger = element::Color::from_hex(0x123456);
    const auto shown = [](Section section) {
        State window = make_state(tarvex_toolkit::window::WindowId{5},
                                  tarvex_ui::testing::cloud_handle(), Settings{});
        window.section = section;
        return window;
    };
    struct Case {
        std::string_view name;
        Section section;
        std::string id;
        // A reference into `given`, which is declared before the cases and so outlives them.
        // Holding the reference keeps the identity that the check below compares.
        const element::Shared<element::ButtonStyle>& style;
    };
    const Case cases[] = {
        {"the sidebar", Section::Account, "section-Account", given.styles.selected},
        {"account", Section::Account, "settings-account-email-code", given.styles.primary},
        {"friends, signed out", Section::Friends, "settings-friends-go-to-account",
         given.styles.primary},
        {"preferences", Section::Preferences, "settings-preferences-tweaks-reset",
         given.styles.secondary},
        {"security", Section::Security, "settings-security-refresh", given.styles.secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = settings_window_view(shown(c.section), given);
        const auto* button = element::find_by_id(view, c.id).props<element::ButtonProps>();
        ASSERT_NE(button, nullptr);
        // Addresses are compared, not values: a style with equal contents from another look still
        // fails.
        EXPECT_EQ(&button->style.get(), &c.style.get());
    }

    State failed = shown(Section::Account);
    // The error element appears when there is an error to show, so one is planted before drawing.
    failed.account.error = "That code has expired.";
    const auto account = settings_window_view(failed, given);
    const auto* error =
        element::find_by_id(account, "settings-account-error").props<element::TextProps>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->color, given.theme.danger);
    const auto preferences = settings_window_view(shown(Section::Preferences), given);
    const auto* font_size = element::find_by_id(preferences, "settings-preferences-font-size")
                                .props<element::TextInputProps>();
    ASSERT_NE(font_size, nullptr);
    EXPECT_EQ(&font_size->style.get(), &given.styles.text_input.get());

    // The Friends panel keeps what it built: drawn first in the default look, then in the given
    // one, it must not hand back the first.
    State friends =
        make_state(tarvex_toolkit::window::WindowId{5}, signed_in_account(), Settings{});
    friends.section = Section::Friends;
    friends.social.error = "Nickname not found.";
    (void)settings_window_view(friends, settings_look());
    // This must be the same `friends` state as in the draw above. A fresh one would have nothing
    // kept from the first look, and the check would prove nothing.
    const auto panel = settings_window_view(friends, given);
    const auto* refresh =
        element::find_by_id(panel, "settings-social-refresh").props<element::ButtonProps>();
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(&refresh->style.get(), &given.styles.secondary.get());
    const auto* social_error =
        element::find_by_id(panel, "settings-social-error").props<element::TextProps>();
    ASSERT_NE(social_error, nullptr);
    // The button is checked by style instance and the error by colour value, as the colour is held
    // by value in the theme.
    EXPECT_EQ(social_error->color, given.theme.danger);
}

} // namespace
} // namespace tarvex_ui::windows::settings
