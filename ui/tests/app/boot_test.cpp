/*
 * Boots the application from files in a temporary home folder and a fake credential store, then
 * examines the state and the list of tasks that boot returns. The tasks are not run unless a test
 * runs one by index, so the checks see what boot decides by itself: which calls to start, which
 * account and appearance to begin with, and which older files to convert. Files and stored tokens
 * have to be in place before boot is called.
 */
#include "account_service/account_service.hpp"
#include "app/app.hpp"
#include "looks/appearance.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/secret_fallback.hpp"
#include "support/app_fixture.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_ui::app {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

class AppBootTest : public ::testing::Test {
protected:
    // Creates the missing parent folders and replaces a file that already exists, which lets one
    // test boot several times with different settings. Binary mode keeps line ends as written.
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((home() / relative).parent_path());
        std::ofstream(home() / relative, std::ios::binary) << text;
    }
    fs::path home() const { return dir_.path(); }
    // Reads the home folder afresh on each call, so a test may write, boot, write again and boot
    // again.
    std::pair<AppState, AppTask> boot() {
        return app_boot({.credential_store = &store_, .home = home()});
    }

    tarvex_testing::TempDir dir_;
    tarvex_testing::FakeCredentialStore store_;
};

constexpr std::string_view kAreaOne = "00000000-0000-0000-0000-000000000001";
constexpr std::string_view kAreaTwo = "00000000-0000-0000-0000-000000000002";

TEST_F(AppBootTest, WithNothingStoredOpensTheWindowAndChecksForUpdates) {
    auto [state, tasks] = boot();
    EXPECT_THAT(tasks.names(), ElementsAre("open_window", "check_health"));
    // The index follows from the order of names checked above. The get would throw if the first
    // action were of another kind.
    const auto& open = std::get<tarvex_toolkit::task::OpenWindow>(tasks.actions()[0].operation);
    EXPECT_EQ(open.settings, windows::main_window::Window::settings());
    EXPECT_EQ(open.settings.decorations, tarvex_toolkit::window::Decorations::None);
    EXPECT_FALSE(state.cloud.handle.account.load()->signed_in);
    EXPECT_EQ(state.cloud.handle.client->base_url, cloud_account::kDefaultApiBaseUrl);
    // Boot only asks for the window. The state holds none until the task has run and its message
    // has come back to the update.
    EXPECT_EQ(testing::window_count<windows::main_window::State>(state), 0U);
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

TEST_F(AppBootTest, ARestoredTokenSignsInAndStartsTheSessionsCloudCalls) {
    ASSERT_TRUE(
        store_.set_password(tarvex_records::record_files::cloud_session_entry(), "secret-token")
            .has_value());
    tarvex_testing::HttpServer server;
    tarvex_testing::services::AccountService service(server);
    // With the automatic check off, "check_health" is missing from the tasks below and the upgrade
    // prompt is not allowed. The address ends in two slashes, and the client's base address is
    // expected without them.
    write("settings.json", R"({"auto_check_for_updates": false, "api_base_url": ")" +
                               server.url("//") +
                               R"(", "theme": "Nord", "terminal_font_size": 18})");
    write("update-check-seed", "0");
    auto [state, tasks] = boot();
    EXPECT_THAT(tasks.names(),
                ElementsAre("open_window", "refresh_session", "fetch_me", "fetch_area_prefs"));
    const auto snapshot = state.cloud.handle.account.load();
    EXPECT_TRUE(snapshot->signed_in);
    EXPECT_TRUE(snapshot->refreshing);
    // No account.json yet: verified only once the profile probe answers.
    EXPECT_FALSE(snapshot->email_verified);
    EXPECT_EQ(state.cloud.handle.client->base_url, server.url(""));
    EXPECT_FALSE(state.cloud.upgrade_prompt_allowed);
    // Boot has already published the stored theme and font size for the whole process, before any
    // window is opened.
    EXPECT_EQ(looks::current_appearance()->theme, "Nord");
    EXPECT_EQ(looks::current_appearance()->terminal_font_size, 18.0F);
    EXPECT_EQ(state.looks.appearance, looks::current_appearance()) << "the windows draw in it";
    // The restored token goes to the settings' address, and the service's answer (it knows no
    // such session) comes back as a cloud account message.
    const auto refreshed = tasks.run_work(1);
    ASSERT_TRUE(refreshed.has_value());
    const auto& event = std::get<message::CloudAccount>(*refreshed).event;
    EXPECT_TRUE(std::get<SessionRefreshed>(event)
                    .result.error()
                    .is<cloud_account::CloudError::NotSignedIn>());
    // Three cloud tasks were returned but only the refresh was run, so a single request shows that
    // boot itself sends nothing.
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].target, "/auth/refresh");
    EXPECT_EQ(server.requests()[0].header("authorization"),
              std::optional<std::string_view>("Bearer secret-token"));
}

TEST_F(AppBootTest, AFallbackFileWithALineEndStillGivesTheToken) {
    // Reading from the credential store now fails, which leaves the fallback file as the only
    // source of the token.
    store_.break_operation(tarvex_testing::FakeCredentialStore::Operation::Get);
    // The line end comes after the encoded text and is not part of it. If it were not dropped
    // before decoding, the token would not be read back as it was.
    write(".cloud-session", tarvex_records::record_files::fallback_text_encode(
                                "from-file", tarvex_records::record_files::FallbackKey()) +
                                "\n");
    auto [state, tasks] = boot();
    EXPECT_TRUE(state.cloud.handle.account.load()->signed_in);
    ASSERT_NE(state.cloud.handle.slot().credential(), nullptr);
    EXPECT_EQ(state.cloud.handle.slot().credential()->token, "from-file");
}

TEST_F(AppBootTest, OldDisabledAreasBecomePreferencesOnlyWithoutNewerOnes) {
    // The expected sizes of the two collections that boot fills: all preferences, and the areas
    // among them that are disabled.
    struct Case {
        std::string settings;
        std::size_t prefs;
        std::size_t disabled;
    };
    // The first case has only the old list of two ids, which gives two preferences, both disabled.
    // The second has newer preferences as well, so the old id is ignored: one preference remains,
    // for the other area, and as it is enabled nothing is disabled.
    const Case cases[] = {
        {R"({"disabled_map_areas": [")" + std::string(kAreaOne) + R"(", ")" +
             std::string(kAreaTwo) + R"("]})",
         2, 2},
        {R"({"disabled_map_areas": [")" + std::string(kAreaOne) +
             R"("], "map_area_prefs": [{"area_id": ")" + std::string(kAreaTwo) +
             R"(", "disabled": false, "updated_at": "2024-01-01T00:00:00Z"}]})",
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        write("settings.json", c.settings);
        auto [state, tasks] = boot();
        EXPECT_EQ(state.area_prefs.size(), c.prefs);
        EXPECT_EQ(state.disabled_areas.size(), c.disabled);
        for (const auto& [area, pref] : state.area_prefs) {
            // The second case is skipped here, since its preference is enabled and has a time of
            // its own. Converted entries get time zero, which is older than any real change.
            if (c.disabled == 0) continue;
            EXPECT_TRUE(pref.disabled);
            EXPECT_EQ(pref.updated_at.time_since_epoch().count(), 0);
        }
    }
}

TEST_F(AppBootTest, MigratesTheSharedMapStoreAndReadsTheMapScopes) {
    // The folder "ice" is a server's, with its own server file, while the "local" folder beside it
    // is the map store that was shared.
    write("ice/server.json", R"({"host": "ice.example", "port": 4000})");
    write("local/areas/a.json", "{}");
    write("map-scopes.json",
          R"({"areas": {")" + std::string(kAreaOne) + R"(": {"entries": ["ice"]}}})");
    auto [state, tasks] = boot();
    EXPECT_TRUE(fs::exists(home() / "ice" / "local" / "areas" / "a.json"));
    // The store is moved and not copied: nothing stays at the old place for a later boot to
    // convert again.
    EXPECT_FALSE(fs::exists(home() / "local"));
    EXPECT_EQ(state.map_scopes.areas.size(), 1U);
}

} // namespace
} // namespace tarvex_ui::app
