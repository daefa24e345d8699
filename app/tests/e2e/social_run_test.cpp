// The Friends section in the real program on a private X server, against the account API's
// stand-in on 127.0.0.1, signed in from a stored token: a request sent by nickname and
// accepted by the other user, an unfriend kept and then confirmed, a block that keeps the
// blocked user's later request away, an unknown nickname; offers of an area and an atlas
// answered beside the map service's stand-in; two thousand friends scrolled; pictures of each
// state.
#include "account/client/account_handle.hpp"
#include "account_service/account_service.hpp"
#include "account_service/map_subjects.hpp"
#include "cloud_api/account_client.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "map/atlas.hpp"
#include "map/map_json.hpp"
#include "map_service/map_service.hpp"
#include "settings/account.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace cloud_api = tarvex_cloud::cloud_api;
using tarvex_testing::IsOk;

// Handed to each program start separately, so a test that runs the program twice gives either run
// the full 180 seconds.
constexpr std::chrono::seconds kSocialRunLimit{180};
constexpr const char* kMine = "me@example.com";
constexpr const char* kTheirs = "them@example.com";

// Closes the settings window, then the main window: the run's end.
void close_settings(GuiDriver& gui, QWidget* window) {
    // The count has to be read before the close, because the wait compares against it: with the
    // main and settings windows open it is 2, and the wait ends once 1 is left. The main window
    // goes last, since closing it ends the run and nothing could be driven after that.
    const std::size_t before = gui.windows().size();
    window->close();
    EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() < before; }))
        << "the settings window did not close";
    close_main_window(gui);
}

// The UUID `text` spells.
cloud_api::Uuid uuid_of(std::string_view text) {
    // The parse result is taken without a check, so this is for well-formed UUID text only: the
    // literals in these tests and ids that the tests formatted themselves.
    return tarvex_platform::uuid::parse_uuid(text).value();
}

// An area `maps` holds of `owner`'s, known as `nickname`, in the folder "Coast" `atlas` when
// given, with the viewer's `access`; its id.
cloud_api::Uuid put_area(tarvex_testing::services::MapService& maps, std::string_view id,
                         std::string name, const cloud_api::Uuid& owner, std::string nickname,
                         std::optional<cloud_api::Uuid> atlas,
                         std::optional<tarvex_cloud::map::AreaAccess> access = std::nullopt) {
    tarvex_cloud::map::AreaWithDetails held;
    held.area.id = uuid_of(id);
    held.area.user_id = owner;
    held.area.owner_nickname = std::move(nickname);
    held.area.name = std::move(name);
    held.area.access = access;
    held.area.atlas_id = atlas;
    // The folder name is fixed, and the offer texts and the folder list in the tests spell the
    // same "Coast". No atlas is put on its own here: the area carries its folder's id and name.
    if (atlas) held.area.atlas_name = "Coast";
    maps.put(held);
    return held.area.id;
}

class SocialRunTest : public DesktopRunTest {
protected:
    // The program's home signed in as Wanderer with `token`, as at an earlier run.
    void prepare_signed_in(const std::string& token) {
        // The home comes first because the stored sign-in is placed in `home_`. Each step is
        // wrapped because a fatal failure inside a called function returns from that function
        // only; without the wrapper the next step would run on a half-made home. Callers wrap this
        // method for the same reason.
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token,
                              {.email = kMine, .nickname = "Wanderer", .email_verified = true}));
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    }

    tarvex_testing::HttpServer server_;
};

// The settings window opened on Friends once the stored account shows on its Account page
// (Friends loads for a verified one); null when it did not open or was signed out.
QWidget* open_friends(GuiDriver& gui) {
    QWidget* window = open_settings_window(gui, "section-Friends");
    if (window == nullptr) {
        // Recorded with ADD_FAILURE because ASSERT macros cannot be used in a function that
        // returns a value. The failure alone does not stop the script, so callers check the result
        // for null and leave.
        ADD_FAILURE() << "no settings window";
        return nullptr;
    }
    // Waiting for the sign-out button before switching sections makes sure the account is in
    // place. Pressing Friends earlier could show the section for a program that does not yet count
    // as signed in.
    if (gui.wait_for("settings-account-sign-out") == nullptr) {
        ADD_FAILURE() << "not signed in";
        return nullptr;
    }
    press_button(gui, "section-Friends");
    return window;
}

// The settings window a run drives: its pictures, and waits for a text.
struct SettingsWindow {
    // A reference and a plain pointer, neither owned: an instance is made inside a script and must
    // not be used after the settings window has closed.
    GuiDriver& gui;
    QWidget* window = nullptr;

    void picture(const std::string& name) const {
        // Lets pending work finish first, so the picture does not catch the window halfway through
        // a change.
        gui.settle();
        EXPECT_THAT(gui.save_picture(*window, fs::path(TARVEX_ARTIFACTS_DIR) / "social_run", name),
                    IsOk());
    }
    [[nodiscard]] bool shows(const std::string& text) const {
        // Polls until the text appears and gives false when the wait runs out. Text that is
        // already on screen passes at once, so after a reload that should leave a text unchanged,
        // settle before asking.
        return gui.wait_until([&] { return gui.shows_text(text); });
    }
    [[nodiscard]] bool gone(const std::string& id) const {
        // Also true at once for an id that was never there. To prove that something disappeared,
        // first wait for it or press it, as the tests do with the offer buttons.
        return gui.wait_until([&] { return gui.find(id) == nullptr; });
    }
};

// Two users act on one account service: Wanderer through the program's widgets, Ranger through
// direct API calls. After each call by Ranger the script presses "Refresh" so that the panel loads
// the lists again. The steps build on each other: the request must exist before it is accepted,
// and the friendship before it is ended. A second start at the end checks that the sign-out
// lasted.
TEST_F(SocialRunTest, SendsAcceptsUnfriendsAndBlocksThroughTheFriendsSection) {
    tarvex_testing::services::AccountService accounts(server_);
    const std::string token = accounts.sign_in_elsewhere(kMine);
    accounts.set_nickname(kMine, "Wanderer");
    accounts.set_nickname(kTheirs, "Ranger");
    // Kept as text because the widget ids end in it, while `my_id` stays a UUID because the API
    // calls take it in that form.
    const std::string their_id = tarvex_platform::uuid::format_uuid(accounts.user_id(kTheirs));
    const cloud_api::Uuid my_id = accounts.user_id(kMine);
    // The other user acts from a session of their own.
    const cloud_api::CredentialSlot their_slot{
        cloud_api::CloudCredential{accounts.sign_in_elsewhere(kTheirs)}};
    // Makes a new client for each call, all with the credential in `their_slot`, so Ranger's calls
    // never use the program's session.
    const auto them = [&] { return cloud_api::cloud_api_client_new(server_.url(""), their_slot); };
    // Runs the call to its end and keeps only whether it succeeded; the error itself is dropped,
    // so a failed assertion on it tells no more than that the call failed.
    const auto as_them = [](cloud_api::CloudTask<void> call) {
        return tarvex_cloud::account::client::run_cloud_call(std::move(call)).has_value();
    };

    // A named local, so it lasts until the end of the test body and covers both starts of the
    // program as well as the credential check between them.
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_signed_in(token));

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_friends(gui);
        // An ASSERT inside the script leaves only this lambda. The test body goes on after
        // `run_driven_gui`, so the checks below the run are still made.
        ASSERT_NE(window, nullptr);
        const SettingsWindow settings{gui, window};
        const auto picture = [&](const std::string& name) { settings.picture(name); };
        const auto shows = [&](const std::string& text) { return settings.shows(text); };
        // Both empty-list texts are awaited before anything is typed, which fixes the starting
        // state: every later row comes from a step of this script.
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
        // The row's id is built from the other user's id, not from the id of the request, so the
        // test can name it without asking the service.
        EXPECT_NE(gui.wait_for("settings-social-cancel-request-" + their_id), nullptr);
        picture("03_request_sent");

        // Accepting names the user who sent the request, here Wanderer. It happens outside the
        // program, which is why "Refresh" has to be pressed before the friend's row is expected.
        ASSERT_TRUE(as_them(cloud_api::friend_requests_accept(them(), my_id)));
        press_button(gui, "settings-social-refresh");
        ASSERT_NE(gui.wait_for("settings-social-friend-" + their_id), nullptr)
            << "the accepted friend did not show";
        EXPECT_TRUE(shows("since 2026-01-01"));
        picture("04_friend_listed");

        // Kept in a variable because the same button is used twice: the first press is taken back
        // with the keep button, the second is confirmed. Waiting for the button in between shows
        // that keeping the friend restored the row.
        const std::string unfriend = "settings-social-unfriend-" + their_id;
        press_button(gui, unfriend.c_str());
        EXPECT_TRUE(shows("Really unfriend? This ends all map sharing between you, both "
                          "directions."));
        picture("05_unfriend_confirmation");
        // The joined string is a temporary that lives until the end of this full expression, so
        // the pointer from `c_str()` stays valid for the whole call but must not be stored.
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
        // The unblock button carries the blocked user's id, so finding it shows both that the
        // block was confirmed and that it hit the right user.
        ASSERT_NE(gui.wait_for("settings-social-unblock-" + their_id), nullptr)
            << "the block did not show";
        picture("07_blocked");
        // The call has to succeed although its sender is blocked: the block is silent, so Ranger
        // gets no error. Only the recipient's list shows the difference.
        ASSERT_TRUE(as_them(cloud_api::friend_requests_send(them(), my_id)));
        press_button(gui, "settings-social-refresh");
        // "No incoming requests." may be on screen from before the refresh and would pass straight
        // away. Settling first gives the reload time to bring in a request that should not be
        // there.
        gui.settle();
        EXPECT_TRUE(shows("No incoming requests."));
        press_button(gui, ("settings-social-unblock-" + their_id).c_str());
        EXPECT_TRUE(shows("No blocked users."));
        picture("08_unblocked");

        // Revoking the program's own session signs it out here: the sign-in form shows.
        press_button(gui, "section-Security");
        // The test does not know the session's id, so the button is found by its prefix. Only one
        // session was made for this account, and the program runs on it, so the match is the
        // program's own session. The predicate leaves the widget in `own`, and the assertion after
        // the wait covers a wait that ran out.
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

        close_settings(gui, window);
    };
    // The null first argument means no I/O context is passed along; only the map editor test,
    // which has a game server of its own, hands one over.
    expect_clean_end(run_driven_gui(nullptr, script, kSocialRunLimit), kJoinDeadline);
    // A later start finds no token to sign in with.
    auto store = tarvex_platform::credentials::make_system_credential_store();
    // The sign-out is checked at both ends: the stored token must be gone from the credential
    // store, and the service must count no live session for the account. Either one left over
    // would mean the revocation was only half done.
    EXPECT_EQ(tarvex_records::settings::cloud_session_token_read(
                  tarvex_records::record_files::make_secret_context(*store, home_)),
              std::nullopt);
    EXPECT_EQ(accounts.live_sessions(kMine), 0U);

    // And the next start shows the sign-in form, not the account.
    const auto restarted = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Account");
        ASSERT_NE(window, nullptr) << "no settings window";
        press_button(gui, "section-Account");
        // The form is awaited before the two checks below it, because `find` and `shows_text` look
        // once without waiting. Asked too early, they would find no account merely because nothing
        // had loaded.
        EXPECT_NE(gui.wait_for("settings-account-email"), nullptr)
            << "the restart did not start signed out";
        EXPECT_EQ(gui.find("settings-account-sign-out"), nullptr);
        EXPECT_FALSE(gui.shows_text("Signed in as"));
        SettingsWindow{gui, window}.picture("09b_restarted_signed_out");
        close_settings(gui, window);
    };
    expect_clean_end(run_driven_gui(nullptr, restarted, kSocialRunLimit), kJoinDeadline);
}

// Offers another user made of an area and an atlas: the map service names the offerer as
// their owner until "Accept" and the user after; a declined and a withdrawn offer change
// nothing, and "Accept" on an offer withdrawn meanwhile says it is gone. A block keeps the
// blocked user's later request away after a restart too; then two thousand friends, scrolled
// with the wheel.
TEST_F(SocialRunTest, AcceptsDeclinesAndLosesOffersAndScrollsTwoThousandFriends) {
    tarvex_testing::services::CloudStandIns cloud(server_, kMine);
    tarvex_testing::services::AccountService& accounts = cloud.accounts;
    tarvex_testing::services::MapService& maps = cloud.maps;
    // A reference into `cloud`, valid as long as that object lives, which is the whole test body.
    const std::string& token = cloud.token;

    accounts.set_nickname(kMine, "Wanderer");
    accounts.set_nickname(kTheirs, "Ranger");
    const cloud_api::Uuid my_id = accounts.user_id(kMine);
    const cloud_api::Uuid their_id = accounts.user_id(kTheirs);
    const std::string their_text = tarvex_platform::uuid::format_uuid(their_id);
    const cloud_api::CredentialSlot their_slot{
        cloud_api::CloudCredential{accounts.sign_in_elsewhere(kTheirs)}};
    const auto them = [&] { return cloud_api::cloud_api_client_new(server_.url(""), their_slot); };
    const auto uuid = uuid_of;
    // Only an id: the folder comes into being through Cliffs, the one area that names it as its
    // atlas. Town and Kept pass `{}` and lie in no folder.
    const cloud_api::Uuid coast = uuid("c0000000-0000-4000-8000-000000000001");
    const auto area = [&](std::string_view id, std::string name,
                          std::optional<cloud_api::Uuid> atlas) {
        return put_area(maps, id, std::move(name), their_id, "Ranger", atlas);
    };
    const cloud_api::Uuid town = area("a0000000-0000-4000-8000-000000000001", "Town", {});
    const cloud_api::Uuid cliffs = area("a0000000-0000-4000-8000-000000000002", "Cliffs", coast);
    const cloud_api::Uuid kept = area("a0000000-0000-4000-8000-000000000003", "Kept", {});
    const auto owner_of = [&](const cloud_api::Uuid& id) { return maps.area(id).area.user_id; };
    // Offers made from the other user's session, as their map editor does.
    const auto offer = [&](tarvex_cloud::cloud_api::TransferSubject subject,
                           const cloud_api::Uuid& id) -> std::string {
        auto made = tarvex_cloud::account::client::run_cloud_call(
            cloud_api::transfer_offer(them(), subject, id, my_id));
        EXPECT_TRUE(made.has_value());
        return made ? tarvex_platform::uuid::format_uuid(made->id) : std::string();
    };
    // Withdrawing is the offerer's act, so it goes through Ranger's client. The id is parsed back
    // from the text form that `offer` returned.
    const auto withdraw = [&](const std::string& id) {
        return tarvex_cloud::account::client::run_cloud_call(
                   cloud_api::transfers_cancel(them(), uuid(id)))
            .has_value();
    };
    // All five offers exist before the program starts, so its first load lists them. Three are for
    // the same area, Kept, and each has its own id: one is declined, one withdrawn before a
    // refresh, one withdrawn while still listed. As none of these may move the area, Kept must
    // belong to Ranger throughout.
    const std::string town_offer = offer(cloud_api::TransferSubject::Area, town);
    const std::string coast_offer = offer(cloud_api::TransferSubject::Atlas, coast);
    const std::string declined = offer(cloud_api::TransferSubject::Area, kept);
    const std::string withdrawn = offer(cloud_api::TransferSubject::Area, kept);
    const std::string lost = offer(cloud_api::TransferSubject::Area, kept);

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_signed_in(token));

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_friends(gui);
        ASSERT_NE(window, nullptr);
        const SettingsWindow settings{gui, window};
        const auto picture = [&](const std::string& name) { settings.picture(name); };
        const auto shows = [&](const std::string& text) { return settings.shows(text); };
        const auto gone = [&](const std::string& id) { return settings.gone(id); };
        // U+2068 and U+2069 are Unicode's isolate marks, placed around the names so that a name
        // written right to left does not reorder the sentence. They are part of the displayed
        // text, so the expected string has to contain them to match.
        ASSERT_TRUE(shows("\u2068Ranger\u2069 wants to give you \u201c\u2068Town\u2069\u201d"))
            << "the offers did not load";
        EXPECT_TRUE(shows("\u2068Ranger\u2069 wants to give you \u201c\u2068Coast\u2069\u201d"));
        picture("10_offers_listed");

        EXPECT_EQ(owner_of(town), their_id);
        press_button(gui, ("settings-social-accept-transfer-" + town_offer).c_str());
        EXPECT_TRUE(gone("settings-social-accept-transfer-" + town_offer));
        EXPECT_EQ(owner_of(town), my_id) << "the area did not change hands";
        // Accepting Town must not touch Cliffs, which belongs to the other offer. Only after the
        // atlas is accepted, two steps on, does the area inside it change owner.
        EXPECT_EQ(owner_of(cliffs), their_id);
        press_button(gui, ("settings-social-accept-transfer-" + coast_offer).c_str());
        EXPECT_TRUE(gone("settings-social-accept-transfer-" + coast_offer));
        EXPECT_EQ(owner_of(cliffs), my_id) << "the atlas did not change hands";
        // The owner's nickname is stored beside the owner's id, so it is checked separately;
        // otherwise the area could have the new id under the old name.
        EXPECT_EQ(maps.area(cliffs).area.owner_nickname, "Wanderer");

        press_button(gui, ("settings-social-decline-transfer-" + declined).c_str());
        EXPECT_TRUE(gone("settings-social-decline-transfer-" + declined));
        // The offer is withdrawn before the refresh, so the reload itself must drop the row. The
        // `lost` offer below takes the other path, with no refresh in between.
        ASSERT_TRUE(withdraw(withdrawn));
        press_button(gui, "settings-social-refresh");
        EXPECT_TRUE(gone("settings-social-accept-transfer-" + withdrawn));
        EXPECT_EQ(owner_of(kept), their_id);
        picture("11_offers_answered");

        // Withdrawn while it still shows here.
        ASSERT_NE(gui.wait_for("settings-social-accept-transfer-" + lost), nullptr);
        ASSERT_TRUE(withdraw(lost));
        // No refresh since the withdrawal, so the press acts on an outdated row: the service
        // refuses, the panel reports it, and the row goes away.
        press_button(gui, ("settings-social-accept-transfer-" + lost).c_str());
        EXPECT_TRUE(shows("Not found.")) << "accepting a withdrawn offer said nothing";
        EXPECT_TRUE(gone("settings-social-accept-transfer-" + lost));
        EXPECT_EQ(owner_of(kept), their_id);
        picture("12_offer_gone");

        // Ranger blocked; their request after it stays away, also after a restart.
        fill(gui, "settings-social-block-nickname", "Ranger");
        press_button(gui, "settings-social-block");
        press_button(gui, "settings-social-confirm-block");
        ASSERT_NE(gui.wait_for("settings-social-unblock-" + their_text), nullptr)
            << "the block did not show";
        // Sent after the block and not looked at in this run. The next start loads its lists from
        // the service anew, so that is where the request would turn up if the block did not hold.
        EXPECT_TRUE(tarvex_cloud::account::client::run_cloud_call(
                        cloud_api::friend_requests_send(them(), my_id))
                        .has_value());
        close_settings(gui, window);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kSocialRunLimit), kJoinDeadline);

    const auto restarted = [&](GuiDriver& gui) {
        QWidget* window = open_friends(gui);
        ASSERT_NE(window, nullptr);
        const SettingsWindow settings{gui, window};
        // The block's row shows that the lists have loaded, so the check for incoming requests
        // after it does not read a page that is still empty.
        ASSERT_NE(gui.wait_for("settings-social-unblock-" + their_text), nullptr)
            << "the block was not listed after the restart";
        EXPECT_TRUE(settings.shows("No incoming requests."));
        EXPECT_FALSE(gui.shows_text("Ranger wants"));
        settings.picture("13_restarted_after_block");
        const auto picture = [&](const std::string& name) { settings.picture(name); };
        const auto gone = [&](const std::string& id) { return settings.gone(id); };

        // Two thousand friends: a screenful is made, and the wheel brings on later ones.
        constexpr int kFriends = 2000;
        // Pads the index to twelve digits, the length of a UUID's last group: 7 gives an id ending
        // in -000000000007. The one function yields both the widget's name and, without its
        // prefix, the friend's id, so the two cannot drift apart.
        const auto friend_button = [](int index) {
            return fmt::format("settings-social-unfriend-f0000000-0000-4000-8000-{:012}", index);
        };
        for (int i = 0; i < kFriends; ++i) {
            // "settings-social-unfriend-" is 25 characters long, so `substr(25)` leaves the bare
            // UUID. The zero-padded nicknames, friend0000 to friend1999, sort in the same order as
            // the indexes. Day 20454 after 1970-01-01 is 2026-01-01.
            accounts.add_friend(kMine, {.user_id = uuid(friend_button(i).substr(25)),
                                        .nickname = fmt::format("friend{:04}", i),
                                        .since = cloud_api::UtcTime{std::chrono::days(20454)}});
        }
        // The friends were added at the service after the panel had loaded, so they appear only
        // with this reload.
        press_button(gui, "settings-social-refresh");
        QWidget* row = gui.wait_for(friend_button(0));
        ASSERT_NE(row, nullptr) << "the friends did not load";
        picture("14_many_friends");
        // The friends made as widgets: a screenful, not two thousand.
        const auto shown_friends = [&] {
            std::vector<int> shown;
            for (int i = 0; i < kFriends; ++i) {
                if (gui.find(friend_button(i)) != nullptr) shown.push_back(i);
            }
            return shown;
        };
        EXPECT_LT(shown_friends().size(), 40U);
        // Worked out before scrolling and in the window's coordinates, because the first row's
        // widget is expected to go away. From here on the wheel is sent to the window at this
        // fixed point, and `row` must not be used again.
        const QPoint over = row->mapTo(window, QPoint(4, 4));
        // Twenty turns of five steps, 100 steps down in all, which has to carry the list past
        // friend 100.
        for (int turn = 0; turn < 20; ++turn)
            gui.wheel(*window, over, -5);
        EXPECT_TRUE(gone(friend_button(0))) << "the wheel did not scroll the friends";
        const std::vector<int> scrolled = shown_friends();
        // Has to stop the script when nothing is shown, since `front()` on an empty vector is
        // undefined behaviour.
        ASSERT_FALSE(scrolled.empty());
        EXPECT_GT(scrolled.front(), 100);
        EXPECT_LT(scrolled.size(), 40U);
        picture("15_many_friends_scrolled");

        close_settings(gui, window);
    };
    expect_clean_end(run_driven_gui(nullptr, restarted, kSocialRunLimit), kJoinDeadline);
}

// An area and a folder offered from the map editor's transfer dialog, then accepted in the
// friend's Friends panel at the friend's own start: the map service names the offerer as their
// owner until then and the friend after.
TEST_F(SocialRunTest, OffersAnAreaAndAFolderFromTheMapEditorThatTheFriendAccepts) {
    tarvex_testing::services::CloudStandIns cloud(server_, kMine);
    tarvex_testing::services::AccountService& accounts = cloud.accounts;
    tarvex_testing::services::MapService& maps = cloud.maps;
    accounts.set_nickname(kMine, "Wanderer");
    accounts.set_nickname(kTheirs, "Ranger");
    const cloud_api::Uuid my_id = accounts.user_id(kMine);
    const cloud_api::Uuid their_id = accounts.user_id(kTheirs);
    const std::string their_token = accounts.sign_in_elsewhere(kTheirs);
    maps.add_user(their_token, their_id, "Ranger");
    // Makes the friendship directly at the service, without a request, so that the transfer dialog
    // has Ranger to choose.
    accounts.add_friend(kMine, {.user_id = their_id, .nickname = "Ranger"});
    const cloud_api::Uuid coast = uuid_of("c0000000-0000-4000-8000-000000000002");
    const auto own_area = [&](std::string_view id, std::string name,
                              std::optional<cloud_api::Uuid> atlas) {
        // These areas belong to the signed-in user, so they carry the full set of rights, unlike
        // the areas in the offer test above, which are Ranger's and leave the access unset.
        return put_area(maps, id, std::move(name), my_id, "Wanderer", atlas,
                        tarvex_cloud::map::AreaAccess{.is_owner = true,
                                                      .can_edit = true,
                                                      .can_reshare = true,
                                                      .can_copy = true,
                                                      .can_admin = true,
                                                      .include_secrets = true});
    };
    const cloud_api::Uuid town = own_area("a0000000-0000-4000-8000-000000000011", "Town", {});
    const cloud_api::Uuid cliffs =
        own_area("a0000000-0000-4000-8000-000000000012", "Cliffs", coast);
    const auto owner_of = [&](const cloud_api::Uuid& id) { return maps.area(id).area.user_id; };
    // The folder as the service lists the user's folders; its offer goes to the account paths.
    const std::string folders =
        "{\"data\":" +
        tarvex_cloud::map::map_to_text(
            std::vector{tarvex_cloud::map::AtlasListItem{.id = coast,
                                                         .name = "Coast",
                                                         .area_count = 1,
                                                         .is_owner = true,
                                                         .can_admin = true}},
            tarvex_cloud::map::MapTextForm::Compact) +
        "}";
    server_.fallback("/atlases", [account_paths = server_.fallback_for("/"),
                                  folders](const tarvex_testing::RecordedRequest& request) {
        if (request.method == "GET" && request.path == "/atlases") {
            return tarvex_testing::json_reply(200, folders);
        }
        return account_paths(request);
    });

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_signed_in(cloud.token));
    // Declared before `mud`, which is built on it, so that it is also destroyed after it. Both
    // runs below are given this context.
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    // Needs the home made above and the port of the running server: the realm written here is how
    // the program finds the game server.
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "social_run";

    const auto offering = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60)));
        QWidget* editor = open_map_editor(gui);
        ASSERT_NE(editor, nullptr) << "no map editor window";
        // Offers the subject whose dialog `open` brings up to Ranger.
        const auto offer_to_ranger = [&](const std::string& open, const std::string& name) {
            ASSERT_NE(gui.wait_for(open, std::chrono::seconds(60)), nullptr) << "no " << open;
            // A row just made is laid out in the next rounds: find it again once it is.
            gui.settle();
            QWidget* opener = gui.find(open);
            ASSERT_NE(opener, nullptr) << "no " << open;
            gui.click(*opener);
            gui.settle();
            EXPECT_THAT(gui.save_picture(*editor, pictures, "16_transfer_dialog_" + name), IsOk());
            press_button(
                gui, ("map-editor-transfer-friend-" + tarvex_platform::uuid::format_uuid(their_id))
                         .c_str());
            press_button(gui, "map-editor-transfer-send");
            EXPECT_TRUE(gui.wait_until([&] {
                return gui.shows_text("Offer sent. \u201c" + name + "\u201d transfers when");
            })) << "the offer of "
                << name << " was not sent";
            gui.settle();
            EXPECT_THAT(gui.save_picture(*editor, pictures, "16_offer_sent_" + name), IsOk());
            QWidget* backdrop = gui.wait_for("map-editor-dialog-backdrop");
            ASSERT_NE(backdrop, nullptr);
            // A point near the corner hits the backdrop and not the dialog lying on it. The wait
            // after it matters, because the next offer can only reach the editor's own buttons
            // once the dialog is gone.
            gui.click(*backdrop, QPoint(4, 4));
            EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }));
        };
        QWidget* row =
            gui.wait_for("map-editor-areas-row-" + tarvex_platform::uuid::format_uuid(town),
                         std::chrono::seconds(60));
        ASSERT_NE(row, nullptr) << "the area list does not show Town";
        // Selects Town, the area that the toolbar's transfer button then offers. The folder needs
        // no selection, as its button carries the folder's own id.
        gui.click(*row);
        ASSERT_NO_FATAL_FAILURE(offer_to_ranger("map-editor-toolbar-transfer", "Town"));
        press_button(gui, "map-editor-areas-all-atlases");
        ASSERT_NO_FATAL_FAILURE(offer_to_ranger("map-editor-areas-folder-transfer-" +
                                                    tarvex_platform::uuid::format_uuid(coast),
                                                "Coast"));
        EXPECT_EQ(owner_of(town), my_id);
        EXPECT_EQ(owner_of(cliffs), my_id);
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, offering, kSocialRunLimit), kJoinDeadline);
    // Asked again after the program has ended, so a change made while it was closing would be
    // noticed too.
    EXPECT_EQ(owner_of(town), my_id) << "an offer alone changed the owner";

    // The friend's own start of the program, signed in as Ranger.
    ASSERT_NO_FATAL_FAILURE(
        sign_in_as_before(home_, server_.url(""), their_token,
                          {.email = kTheirs, .nickname = "Ranger", .email_verified = true}));
    const auto accepting = [&](GuiDriver& gui) {
        QWidget* window = open_friends(gui);
        ASSERT_NE(window, nullptr);
        const SettingsWindow settings{gui, window};
        ASSERT_TRUE(
            settings.shows("\u2068Wanderer\u2069 wants to give you \u201c\u2068Town\u2069\u201d"))
            << "the area's offer did not reach the friend";
        ASSERT_TRUE(
            settings.shows("\u2068Wanderer\u2069 wants to give you \u201c\u2068Coast\u2069\u201d"))
            << "the folder's offer did not reach the friend";
        settings.picture("17_offers_from_the_map_editor");
        // The program made these offers, so the test has no ids for them and takes whichever
        // accept button comes first. Waiting for that button to go before the next pass keeps the
        // second search from picking the same offer again.
        for (int offer = 0; offer < 2; ++offer) {
            QWidget* accept = nullptr;
            gui.wait_until([&] {
                return (accept = gui.find_prefixed("settings-social-accept-transfer-")) != nullptr;
            });
            ASSERT_NE(accept, nullptr) << "offer " << offer << " is not listed";
            // Copied before the click, because accepting removes the button and its name could not
            // be read from it afterwards.
            const std::string id = accept->objectName().toStdString();
            gui.click(*accept);
            EXPECT_TRUE(settings.gone(id)) << id;
        }
        EXPECT_TRUE(gui.wait_until([&] { return owner_of(town) == their_id; }))
            << "the area did not change hands";
        EXPECT_EQ(owner_of(cliffs), their_id) << "the folder did not change hands";
        EXPECT_EQ(maps.area(cliffs).area.owner_nickname, "Ranger");
        settings.picture("18_offers_accepted");
        close_settings(gui, window);
    };
    expect_clean_end(run_driven_gui(&io, accepting, kSocialRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

// Unverified, Friends shows the notice; once the service marks the address verified, "Re-check"
// on the Account page brings the panel. A refusal for an unverified address met by the panel's
// own "Refresh" brings the notice back, and choosing Friends again once verified the lists.
TEST_F(SocialRunTest, ShowsTheVerifyNoticeUntilTheServiceMarksTheAddressVerified) {
    tarvex_testing::services::AccountService accounts(server_);
    const std::string token = accounts.sign_in_elsewhere(kMine);
    accounts.set_nickname(kMine, "Wanderer");
    // The service and the stored profile below both start out unverified. The sign-in is written
    // out here because `prepare_signed_in` stores a verified address.
    accounts.set_email_verified(kMine, false);

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(
        sign_in_as_before(home_, server_.url(""), token,
                          {.email = kMine, .nickname = "Wanderer", .email_verified = false}));
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Friends");
        ASSERT_NE(window, nullptr) << "no settings window";
        const SettingsWindow settings{gui, window};
        // The result is kept and asserted only after the picture, so a run that was not signed in
        // still leaves an image of what it showed.
        const bool signed_in = gui.wait_for("settings-account-sign-out") != nullptr;
        settings.picture("19_unverified_account");
        ASSERT_TRUE(signed_in) << "not signed in";
        press_button(gui, "section-Friends");
        ASSERT_NE(gui.wait_for("settings-friends-verify"), nullptr) << "no verify notice";
        // Checked after the notice has appeared, since `find` does not wait: the notice must stand
        // in place of the panel, not beside it.
        EXPECT_EQ(gui.find("settings-social-refresh"), nullptr);
        settings.picture("19_unverified_notice");

        // Changes the service alone; the program still holds the unverified state until it asks
        // again. The "Re-check" button going away is the sign that it has taken over the new one.
        accounts.set_email_verified(kMine, true);
        press_button(gui, "settings-friends-go-to-account");
        press_button(gui, "settings-account-refresh");
        EXPECT_TRUE(settings.gone("settings-account-refresh")) << "Re-check did not see it";
        press_button(gui, "section-Friends");
        EXPECT_TRUE(settings.shows("No friends yet.")) << "the panel did not load once verified";
        EXPECT_EQ(gui.find("settings-friends-verify"), nullptr);
        settings.picture("20_verified_panel");

        // Now the program believes the address is verified while the service says otherwise, so
        // the refusal can only reach it through the panel's own request.
        accounts.set_email_verified(kMine, false);
        press_button(gui, "settings-social-refresh");
        EXPECT_NE(gui.wait_for("settings-friends-verify"), nullptr)
            << "a refusal for an unverified address did not bring the notice";
        accounts.set_email_verified(kMine, true);
        // Friends is already the open section, so the script goes to Account first to make the
        // next press a new choice. "Re-check" is not pressed this time: choosing the section has
        // to be enough.
        press_button(gui, "section-Account");
        press_button(gui, "section-Friends");
        EXPECT_TRUE(settings.gone("settings-friends-verify")) << "choosing Friends did not reload";
        EXPECT_TRUE(settings.shows("No blocked users."));
        settings.picture("21_verified_again");
        close_settings(gui, window);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kSocialRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e
