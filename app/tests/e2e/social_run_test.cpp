// The Friends section in the real program on a private X server, against the account API's
// stand-in on 127.0.0.1, signed in from a stored token: a request sent by nickname and
// accepted by the other user, an unfriend kept and then confirmed, a block that keeps the
// blocked user's later request away, an unknown nickname; pictures of each state.
#include "account/client/account_handle.hpp"
#include "account_service/account_service.hpp"
#include "cloud_api/account_calls.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "settings/account.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace cloud_api = tarvex_cloud::cloud_api;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kSocialRunLimit{180};
constexpr const char* kMine = "me@example.com";
constexpr const char* kTheirs = "them@example.com";

class SocialRunTest : public DesktopRunTest {
protected:
    tarvex_testing::HttpServer server_;
};

TEST_F(SocialRunTest, SendsAcceptsUnfriendsAndBlocksThroughTheFriendsSection) {
    tarvex_testing::maps::AccountService accounts(server_);
    const std::string token = accounts.sign_in_elsewhere(kMine);
    accounts.set_nickname(kMine, "Wanderer");
    accounts.set_nickname(kTheirs, "Ranger");
    const std::string their_id = tarvex_platform::uuid::format_uuid(accounts.user_id(kTheirs));
    const cloud_api::Uuid my_id = accounts.user_id(kMine);
    // The other user acts from a session of their own.
    const cloud_api::CredentialSlot their_slot{
        cloud_api::CloudCredential{accounts.sign_in_elsewhere(kTheirs)}};
    const auto them = [&] { return cloud_api::cloud_api_client_new(server_.url(""), their_slot); };
    const auto as_them = [](cloud_api::CloudTask<void> call) {
        return tarvex_cloud::account::client::run_cloud_call(std::move(call)).has_value();
    };

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(
        sign_in_as_before(home_, server_.url(""), token,
                          {.email = kMine, .nickname = "Wanderer", .email_verified = true}));
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "social_run";

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Friends");
        ASSERT_NE(window, nullptr) << "no settings window";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };
        const auto shows = [&](const std::string& text) {
            return gui.wait_until([&] { return gui.shows_text(text); });
        };
        // The Account page shows the stored account first: Friends loads for a verified one.
        ASSERT_NE(gui.wait_for("settings-account-sign-out"), nullptr) << "not signed in";
        press_button(gui, "section-Friends");
        ASSERT_TRUE(shows("No friends yet.")) << "the lists did not load";
        ASSERT_TRUE(shows("No blocked users."));
        picture("01_lists_loaded");

        // An unknown nickname, then the other user's, each sent with Enter.
        fill(gui, "settings-social-nickname", "Nobody");
        gui.press(*gui.find("settings-social-nickname"), Qt::Key_Return);
        EXPECT_TRUE(shows("No user with that nickname."));
        picture("02_no_such_user");
        fill(gui, "settings-social-nickname", "Ranger");
        gui.press(*gui.find("settings-social-nickname"), Qt::Key_Return);
        EXPECT_TRUE(shows("Request sent."));
        EXPECT_NE(gui.wait_for("settings-social-cancel-request-" + their_id), nullptr);
        picture("03_request_sent");

        ASSERT_TRUE(as_them(cloud_api::friend_requests_accept(them(), my_id)));
        press_button(gui, "settings-social-refresh");
        ASSERT_NE(gui.wait_for("settings-social-friend-" + their_id), nullptr)
            << "the accepted friend did not show";
        EXPECT_TRUE(shows("since 2026-01-01"));
        picture("04_friend_listed");

        const std::string unfriend = "settings-social-unfriend-" + their_id;
        press_button(gui, unfriend.c_str());
        EXPECT_TRUE(shows("Really unfriend? This ends all map sharing between you, both "
                          "directions."));
        picture("05_unfriend_confirmation");
        press_button(gui, ("settings-social-keep-friend-" + their_id).c_str());
        ASSERT_NE(gui.wait_for(unfriend), nullptr);
        press_button(gui, unfriend.c_str());
        press_button(gui, ("settings-social-confirm-unfriend-" + their_id).c_str());
        EXPECT_TRUE(shows("No friends yet.")) << "the unfriend did not reach the list";

        // Blocked, their next request never shows.
        fill(gui, "settings-social-block-nickname", "Ranger");
        press_button(gui, "settings-social-block");
        EXPECT_TRUE(shows("Blocking is silent — they won't be told. It removes any friendship "
                          "and ends all sharing between you, both directions. Unblocking "
                          "restores nothing."));
        picture("06_block_confirmation");
        press_button(gui, "settings-social-confirm-block");
        ASSERT_NE(gui.wait_for("settings-social-unblock-" + their_id), nullptr)
            << "the block did not show";
        picture("07_blocked");
        ASSERT_TRUE(as_them(cloud_api::friend_requests_send(them(), my_id)));
        press_button(gui, "settings-social-refresh");
        gui.settle();
        EXPECT_TRUE(shows("No incoming requests."));
        press_button(gui, ("settings-social-unblock-" + their_id).c_str());
        EXPECT_TRUE(shows("No blocked users."));
        picture("08_unblocked");

        // Revoking the program's own session signs it out here: the sign-in form shows.
        press_button(gui, "section-Security");
        QWidget* own = nullptr;
        gui.wait_until([&] {
            own = gui.find_prefixed("settings-security-revoke-session-");
            return own != nullptr;
        });
        ASSERT_NE(own, nullptr) << "the session was not listed";
        gui.click(*own);
        EXPECT_NE(gui.wait_for("settings-account-email"), nullptr)
            << "revoking the own session did not show the sign-in form";
        picture("09_own_session_revoked");

        const std::size_t before = gui.windows().size();
        window->close();
        EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() < before; }))
            << "the settings window did not close";
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kSocialRunLimit), kJoinDeadline);
    // A later start finds no token to sign in with.
    auto store = tarvex_platform::credentials::make_system_credential_store();
    EXPECT_EQ(tarvex_records::settings::cloud_session_token_read(
                  tarvex_records::record_files::make_secret_context(*store, home_)),
              std::nullopt);
    EXPECT_EQ(accounts.live_sessions(kMine), 0U);
}

} // namespace
} // namespace tarvex_app::e2e
