// The map editor's cloud actions in the real program on a private X server, signed in at the
// account and map services' stand-ins on 127.0.0.1: an own map lists its secrets and unmarks
// one, a map shared with the right to copy is copied under a new name and the copy opens once
// the sync brings it, and an own map is duplicated and shared with a friend. Pictures of each
// dialog are kept with the run's artefacts.
#include "account_service/account_service.hpp"
#include "credentials/system_credential_store.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "map_generator/seeded_maps.hpp"
#include "map_service/map_service.hpp"
#include "record_files/credential_entries.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace map = tarvex_cloud::map;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kCloudRunLimit{240};
constexpr const char* kEmail = "me@example.com";

std::string id_text(const map::Uuid& id) { return tarvex_platform::uuid::format_uuid(id); }

class MapEditorCloudRunTest : public DesktopRunTest {
protected:
    tarvex_testing::HttpServer server_;
};

TEST_F(MapEditorCloudRunTest, ListsSecretsCopiesASharedMapAndDuplicatesAnOwnOne) {
    // One server for both stand-ins, as the program has one service address: the map service
    // under the map paths, the account service under every other.
    tarvex_testing::maps::AccountService accounts(server_);
    const std::string token = accounts.sign_in_elsewhere(kEmail);
    const tarvex_testing::HttpServer::Handler account_paths = server_.fallback_for("/");
    tarvex_testing::maps::MapService maps(server_, token);
    const tarvex_testing::HttpServer::Handler map_paths = server_.fallback_for("/");
    server_.fallback("/", account_paths);
    server_.fallback("/areas", map_paths);
    server_.fallback("/sync", map_paths);
    server_.fallback("/shares", map_paths);

    // Two small maps in the cloud: the user's own, and one a friend shared with the right to
    // copy it.
    auto areas = tarvex_testing::maps::seeded_map({.rooms = 90,
                                                   .areas = 2,
                                                   .min_area_rooms = 30,
                                                   .max_area_rooms = 60,
                                                   .description_words = 6},
                                                  4242);
    ASSERT_EQ(areas.size(), 2U);
    map::AreaWithDetails& own = areas[0];
    map::AreaWithDetails& shared = areas[1];
    own.area.name = "Keep";
    own.area.access = map::AreaAccess{.is_owner = true,
                                      .can_edit = true,
                                      .can_reshare = true,
                                      .can_copy = true,
                                      .can_admin = true,
                                      .include_secrets = true};
    own.rooms.front().is_secret = true;
    shared.area.name = "Ruins";
    shared.area.owner_nickname = "Pathfinder";
    shared.area.access = map::AreaAccess{.can_copy = true};
    maps.put(own);
    maps.put(shared);

    const std::string own_id = id_text(own.area.id);
    const std::string secret_room = std::to_string(own.rooms.front().room_number);
    const std::string secret_line = "Room " + secret_room + " \u2014 " + own.rooms.front().title;

    // A friend to share the own map with.
    const map::Uuid ranger = tarvex_platform::uuid::random_uuid_v4();
    accounts.add_friend(kEmail, {.user_id = ranger, .nickname = "Ranger"});
    maps.set_nickname(ranger, "Ranger");

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_load(home_);
    settings.api_base_url = server_.url("");
    ASSERT_THAT(tarvex_records::settings::settings_save(home_, settings), IsOk());
    // Signed in at an earlier run: no session bus here, so the token is in the fallback file.
    auto store = tarvex_platform::credentials::make_system_credential_store();
    ASSERT_THAT(tarvex_records::settings::cloud_session_token_store(
                    tarvex_records::record_files::make_secret_context(*store, home_), token),
                IsOk());
    ASSERT_THAT(tarvex_records::settings::account_info_save(
                    home_, {.email = kEmail, .nickname = "Wanderer", .email_verified = true}),
                IsOk());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "map_editor_cloud_run";

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60)));

        QWidget* editor = open_map_editor(gui);
        ASSERT_NE(editor, nullptr) << "no map editor window";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*editor, pictures, name), IsOk());
        };
        const auto open_area = [&](const map::AreaWithDetails& area) {
            QWidget* row = gui.wait_for("map-editor-areas-row-" + id_text(area.area.id),
                                        std::chrono::seconds(60));
            ASSERT_NE(row, nullptr) << "the area list does not show " << area.area.name;
            gui.click(*row);
        };

        // The own map: every action in the toolbar at the program's first size, the sync chip
        // and undo and redo whole at its right end.
        ASSERT_NO_FATAL_FAILURE(open_area(own));
        ASSERT_NE(gui.wait_for("map-editor-toolbar-transfer"), nullptr);
        for (const char* id : {"map-editor-toolbar-sync", "map-editor-toolbar-redo",
                               "map-editor-toolbar-transfer"}) {
            QWidget* shown = gui.find(id);
            ASSERT_NE(shown, nullptr) << id;
            EXPECT_GE(shown->width(), shown->sizeHint().width()) << id << " is squeezed";
            EXPECT_LE(shown->mapTo(editor, QPoint(shown->width(), 0)).x(), editor->width())
                << id << " runs past the window";
        }
        // Its secrets, one unmarked.
        press_button(gui, "map-editor-toolbar-secrets");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text(secret_line); }))
            << "the secrets list did not load";
        picture("01_secrets_list");
        press_button(gui, "map-editor-secret-unmark-0");
        EXPECT_TRUE(gui.wait_until([&] {
            return maps.count("POST /areas/" + own_id + "/secret-marks") == 1;
        })) << "no unmark sent";
        EXPECT_TRUE(gui.wait_until([&] { return !gui.shows_text(secret_line); }))
            << "the unmarked room stayed listed";
        picture("02_secret_unmarked");
        press_button(gui, "map-editor-dialog-close");

        // The shared map: copied under a name of the user's own.
        ASSERT_NO_FATAL_FAILURE(open_area(shared));
        EXPECT_EQ(gui.find("map-editor-toolbar-secrets"), nullptr) << "not the user's map";
        press_button(gui, "map-editor-toolbar-copy");
        ASSERT_NO_FATAL_FAILURE(fill(gui, "map-editor-copy-name", "  My ruins "));
        picture("03_copy_to_my_maps");
        press_button(gui, "map-editor-dialog-copy");
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }))
            << "the copy dialog stayed open";
        ASSERT_TRUE(gui.wait_until([&] { return maps.last_created_id() != map::Uuid{}; }))
            << "no copy made";
        const map::AreaWithDetails copy = maps.area(maps.last_created_id());
        EXPECT_EQ(copy.area.name, "My ruins");
        EXPECT_EQ(copy.area.copied_from_area_id, shared.area.id);
        EXPECT_TRUE(gui.wait_until(
            [&] { return gui.find("map-editor-areas-row-" + id_text(copy.area.id)) != nullptr; },
            std::chrono::seconds(60)))
            << "the copy never showed in the area list";
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Copied from \u201cRuins\u201d"); },
                                   std::chrono::seconds(60)))
            << "the editor did not switch to the copy";
        picture("04_copy_shown");

        // The own map again: its duplicate dialog.
        ASSERT_NO_FATAL_FAILURE(open_area(own));
        press_button(gui, "map-editor-toolbar-duplicate");
        EXPECT_NE(gui.wait_for("map-editor-copy-name"), nullptr) << "no duplicate dialog";
        picture("05_duplicate");
        press_button(gui, "map-editor-dialog-cancel");

        // And shared with a friend: the preview of what the worst case sees, then the grant.
        press_button(gui, "map-editor-toolbar-share");
        QWidget* friend_row =
            gui.wait_for("map-editor-share-recipient-" + id_text(ranger), std::chrono::seconds(30));
        ASSERT_NE(friend_row, nullptr) << "the friend is not offered";
        gui.click(*friend_row);
        press_button(gui, "map-editor-share-preview");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("worst case (no grant)"); }))
            << "no preview";
        picture("06_share_with_a_friend");
        press_button(gui, "map-editor-share-share");
        ASSERT_TRUE(gui.wait_until([&] { return maps.grants().size() == 1; })) << "no grant made";
        const auto grant = maps.grants().front();
        EXPECT_EQ(grant.grantee_id, ranger);
        EXPECT_EQ(grant.area_id, own.area.id);
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.find("map-editor-share-grant-" + id_text(grant.id)) != nullptr;
        })) << "the grant is not listed";
        picture("07_shared");
        if (QWidget* close = gui.find("map-editor-share-close")) gui.click(*close);

        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kCloudRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);

    EXPECT_EQ(maps.count("POST /areas/" + id_text(shared.area.id) + "/copy"), 1)
        << "one submit, one copy";
    EXPECT_EQ(maps.grants().size(), 1U);
}

} // namespace
} // namespace tarvex_app::e2e
