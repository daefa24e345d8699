// The map editor's cloud actions in the real program on a private X server, signed in at the
// account and map services' stand-ins on 127.0.0.1: an own map lists its secrets and unmarks
// one, a map shared with the right to copy is copied under a new name and the copy opens once
// the sync brings it, and an own map is duplicated and shared with a friend; rooms, an exit and
// a label are marked secret from the inspector, a refused mark goes back, an admin renames and
// deletes a friend's map, a folder is shared, revoked and offered to a friend, and a restart reads
// the marks back.
// Pictures of each step are kept with the run's artefacts.
#include "account_service/account_service.hpp"
#include "controls/check_box.hpp"
#include "controls/text_view.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/map_fixtures.hpp"
#include "icons/icon_font.hpp"
#include "map_generator/seeded_maps.hpp"
#include "map_service/map_service.hpp"
#include "storage/local_backend.hpp"
#include "storage/local_store.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

namespace tarvex_app::e2e::map_editor_cloud_run {
namespace {

namespace fs = std::filesystem;
namespace map = tarvex_cloud::map;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kCloudRunLimit{240};
// Pixels per map unit of a new editor canvas.
constexpr int kZoom = 40;

std::string id_text(const map::Uuid& id) { return tarvex_platform::uuid::format_uuid(id); }

map::AreaWithDetails area_named(std::string name, std::vector<map::RoomWithDetails> rooms) {
    map::AreaWithDetails area;
    area.area.id = tarvex_platform::uuid::random_uuid_v4();
    area.area.name = std::move(name);
    area.area.rev = 1;
    area.rooms = std::move(rooms);
    return area;
}

// Whether a shown text inside `widget` holds `part`.
bool holds_text(QWidget& widget, std::string_view part) {
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(child);
        if (text != nullptr && text->isVisible() &&
            text->props().content.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether the shown check box `id` is ticked; nullopt when none shows.
std::optional<bool> ticked(GuiDriver& gui, std::string_view id) {
    auto* box = dynamic_cast<tarvex_toolkit::controls::CheckBox*>(gui.find(id));
    if (box == nullptr) return std::nullopt;
    return box->is_checked();
}

// One server for both stand-ins, as the program has one service address: the map service
// under the map paths, the account service under every other and the offers.
class MapEditorCloudRunTest : public DesktopRunTest {
protected:
    MapEditorCloudRunTest()
        : token_(accounts_.sign_in_elsewhere(kEmail)), account_paths_(server_.fallback_for("/")),
          maps_(server_, token_), map_paths_(server_.fallback_for("/")) {
        server_.fallback("/", account_paths_);
        const auto maps_or_offers = [offers = account_paths_,
                                     areas = map_paths_](const tarvex_testing::RecordedRequest& r) {
            return r.path.ends_with("/transfer") ? offers(r) : areas(r);
        };
        for (const char* below : {"/areas", "/atlases"})
            server_.fallback(below, maps_or_offers);
        server_.fallback("/sync", map_paths_);
        server_.fallback("/shares", map_paths_);
    }

    /// The program's home signed in as at an earlier run, its tooling started.
    void sign_in() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token_,
                              {.email = kEmail, .nickname = "Wanderer", .email_verified = true}));
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    }

    /// A friend `nickname` the user may share with: an account of its own, so that offers to
    /// it are taken.
    map::Uuid add_friend(const std::string& nickname) {
        const std::string email = nickname + "@example.com";
        accounts_.set_nickname(email, nickname);
        const map::Uuid id = accounts_.user_id(email);
        accounts_.add_friend(kEmail, {.user_id = id, .nickname = nickname});
        maps_.set_nickname(id, nickname);
        return id;
    }

    /// The POST requests to `path` so far.
    [[nodiscard]] std::vector<tarvex_testing::RecordedRequest>
    offers_of(const std::string& path) const {
        std::vector<tarvex_testing::RecordedRequest> found;
        for (tarvex_testing::RecordedRequest& request : server_.requests()) {
            if (request.method == "POST" && request.path == path)
                found.push_back(std::move(request));
        }
        return found;
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string token_;

private:
    tarvex_testing::HttpServer::Handler account_paths_;

protected:
    tarvex_testing::services::MapService maps_;

private:
    tarvex_testing::HttpServer::Handler map_paths_;
};

TEST_F(MapEditorCloudRunTest, ListsSecretsCopiesASharedMapAndDuplicatesAnOwnOne) {
    tarvex_testing::services::MapService& maps = maps_;
    // Two small maps in the cloud: the user's own, and one a friend shared with the right to
    // copy it.
    auto areas = tarvex_testing::services::seeded_map({.rooms = 90,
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
    const map::Uuid ranger = add_friend("Ranger");

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(sign_in());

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

TEST_F(MapEditorCloudRunTest, MarksSecretsInTheInspectorSharesAndOffersAFolderAndReadsThemBack) {
    // The user's own map in the folder "Castles": four rooms two units apart, the hall secret
    // and its way west secret too, a label under the lower rooms.
    map::AreaWithDetails keep =
        area_named("Keep", {room_at(1, 0, 0, "Hall"), room_at(2, 2, 0, "Court"),
                            room_at(3, 0, 2, "Garden"), room_at(4, 2, 2, "Tower")});
    keep.area.atlas_id = tarvex_platform::uuid::random_uuid_v4();
    keep.area.atlas_name = "Castles";
    keep.rooms[0].is_secret = true;
    keep.rooms[1].exits.push_back({.id = tarvex_platform::uuid::random_uuid_v4(),
                                   .from_direction = map::Direction::West,
                                   .to_area_id = keep.area.id,
                                   .to_room_number = 1,
                                   .is_secret = true});
    keep.labels.push_back({.id = tarvex_platform::uuid::random_uuid_v4(),
                           .y = 3,
                           .width = 2,
                           .height = 0.5F,
                           .text = "Old well",
                           .font_size = 12});
    maps_.put(keep);
    // A friend's map shared for editing, without its secrets.
    map::AreaWithDetails ruins =
        area_named("Ruins", {room_at(1, 0, 0, "Gatehouse"), room_at(2, 2, 0, "Crypt")});
    ruins.area.owner_nickname = "Pathfinder";
    ruins.area.access = map::AreaAccess{.can_edit = true};
    maps_.put(ruins);
    // A friend's map the user is an admin of.
    map::AreaWithDetails vault = area_named("Vault", {room_at(1, 0, 0, "Strongbox")});
    vault.area.owner_nickname = "Pathfinder";
    vault.area.access = map::AreaAccess{.can_edit = true, .can_admin = true};
    maps_.put(vault);
    const map::Uuid ranger = add_friend("Ranger");
    const std::string keep_marks = "POST /areas/" + id_text(keep.area.id) + "/secret-marks";

    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(sign_in());
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    // A map on this device only.
    const map::AreaWithDetails town = area_named("Town", {room_at(1, 0, 0, "Square")});
    {
        auto store = tarvex_maps::storage::local_store_dir(home_, "testrealm");
        ASSERT_TRUE(store.has_value());
        tarvex_maps::storage::LocalBackend backend(*store);
        ASSERT_TRUE(on_mapper_strand(backend.import_area(town)).has_value());
    }
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "map_editor_secrets_run";

    // The editor's window, its canvas and pictures, and each map opened from the area list.
    struct Editor {
        GuiDriver& gui;
        QWidget* window = nullptr;
        tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
        // The map point the canvas centres on: the middle of the open map's rooms.
        double centre_x = 0;
        double centre_y = 0;

        void picture(const fs::path& folder, const std::string& name) const {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, folder, name), IsOk());
        }
        void open(const map::AreaWithDetails& area) {
            QWidget* row = gui.wait_for("map-editor-areas-row-" + id_text(area.area.id),
                                        std::chrono::seconds(60));
            ASSERT_NE(row, nullptr) << "the area list does not show " << area.area.name;
            gui.click(*row);
            ASSERT_TRUE(gui.wait_until([&] { return (canvas = canvas_in(*window)) != nullptr; }));
            const auto [low_x, high_x] =
                std::ranges::minmax(area.rooms | std::views::transform(&map::RoomWithDetails::x));
            const auto [low_y, high_y] =
                std::ranges::minmax(area.rooms | std::views::transform(&map::RoomWithDetails::y));
            centre_x = (low_x + high_x) / 2.0;
            centre_y = (low_y + high_y) / 2.0;
            gui.settle();
        }
        [[nodiscard]] QPoint at(double x, double y) const {
            return {canvas->width() / 2 + static_cast<int>((x - centre_x) * kZoom),
                    canvas->height() / 2 + static_cast<int>((y - centre_y) * kZoom)};
        }
        // Selects the room at (x, y): the inspector shows its title field.
        void select_room(double x, double y) const {
            gui.click(*canvas, at(x, y));
            EXPECT_NE(gui.wait_for("map-editor-inspector-title"), nullptr)
                << "the inspector shows no room";
        }
    };

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60)));
        Editor editor{.gui = gui, .window = open_map_editor(gui)};
        ASSERT_NE(editor.window, nullptr) << "no map editor window";
        const auto picture = [&](const std::string& name) { editor.picture(pictures, name); };
        const auto keep_row = [&] {
            return gui.find("map-editor-areas-row-" + id_text(keep.area.id));
        };
        const auto row_locked = [&] {
            QWidget* row = keep_row();
            return row != nullptr &&
                   holds_text(*row, tarvex_theme::icons::icon_text(tarvex_theme::icons::kLockFill));
        };

        // The hall unmarked from the secrets list, the court's way west from the inspector: the
        // map keeps no secret and its row no lock.
        ASSERT_NO_FATAL_FAILURE(editor.open(keep));
        press_button(gui, "map-editor-toolbar-secrets");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Room 1 \u2014 Hall"); }))
            << "the secrets list did not load";
        press_button(gui, "map-editor-secret-unmark-0");
        EXPECT_TRUE(gui.wait_until([&] { return !gui.shows_text("Room 1 \u2014 Hall"); }));
        press_button(gui, "map-editor-dialog-close");
        editor.select_room(2, 0);
        EXPECT_EQ(ticked(gui, "map-editor-inspector-exit-0-secret"), true);
        press_button(gui, "map-editor-inspector-exit-0-secret");
        EXPECT_TRUE(gui.wait_until([&] { return maps_.count(keep_marks) == 2; }))
            << "the exit's unmark was not sent";
        EXPECT_TRUE(
            gui.wait_until([&] { return !maps_.area(keep.area.id).rooms[1].exits[0].is_secret; }));
        EXPECT_TRUE(gui.wait_until([&] { return !row_locked(); }))
            << "the row of a map without secrets shows a lock";
        picture("01_exit_unmarked");

        // The court marked secret: the heading's and the row's lock.
        press_button(gui, "map-editor-inspector-secret");
        EXPECT_TRUE(gui.wait_until([&] { return maps_.area(keep.area.id).rooms[1].is_secret; }))
            << "the court was not marked in the cloud";
        EXPECT_EQ(ticked(gui, "map-editor-inspector-secret"), true);
        EXPECT_TRUE(gui.wait_until(row_locked)) << "the row shows no lock";
        picture("02_room_marked");

        // The garden, the tower and the label boxed in and marked at once.
        gui.drag(*editor.canvas, editor.at(-0.8, 1.4), editor.at(2.8, 3.9));
        press_button(gui, "map-editor-inspector-mark-secret");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("2 rooms, 1 label marked secret");
        })) << "no summary of the marking";
        picture("03_selection_marked");
        const map::AreaWithDetails marked = maps_.area(keep.area.id);
        EXPECT_TRUE(marked.rooms[2].is_secret && marked.rooms[3].is_secret &&
                    marked.labels[0].is_secret);

        // A refused mark goes back, its reason beside it.
        maps_.refuse_secret_marks_of(keep.area.id);
        editor.select_room(0, 0);
        press_button(gui, "map-editor-inspector-secret");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("You can't change secrets here.");
        })) << "the refusal is not shown";
        EXPECT_EQ(ticked(gui, "map-editor-inspector-secret"), false) << "the refused tick stayed";
        picture("04_mark_refused");
        maps_.refuse_secret_marks_of(std::nullopt);
        EXPECT_FALSE(maps_.area(keep.area.id).rooms[0].is_secret);

        // The secrets list holds the marks.
        const auto shows_marks = [&] {
            return gui.shows_text("Room 2 \u2014 Court") &&
                   gui.shows_text("Room 3 \u2014 Garden") &&
                   gui.shows_text("Room 4 \u2014 Tower") &&
                   gui.shows_text("Label \u201cOld well\u201d") &&
                   !gui.shows_text("Room 1 \u2014 Hall");
        };
        press_button(gui, "map-editor-toolbar-secrets");
        EXPECT_TRUE(gui.wait_until(shows_marks)) << "the secrets list lacks the marks";
        picture("05_secrets_list");
        press_button(gui, "map-editor-dialog-close");

        // A map shared without its secrets and a map on this device: no secret control.
        for (const map::AreaWithDetails* other :
             std::array<const map::AreaWithDetails*, 2>{&ruins, &town}) {
            ASSERT_NO_FATAL_FAILURE(editor.open(*other));
            editor.select_room(0, 0);
            EXPECT_EQ(gui.find("map-editor-inspector-secret"), nullptr) << other->area.name;
            EXPECT_EQ(gui.find("map-editor-toolbar-secrets"), nullptr) << other->area.name;
            picture(other == &ruins ? "06_shared_no_secrets" : "07_local_no_secrets");
        }

        // As admin of the vault: renamed, then deleted, from its row.
        ASSERT_NO_FATAL_FAILURE(editor.open(vault));
        const std::string vault_id = id_text(vault.area.id);
        press_button(gui, ("map-editor-areas-rename-" + vault_id).c_str());
        ASSERT_NO_FATAL_FAILURE(
            fill(gui, ("map-editor-areas-rename-" + vault_id).c_str(), "Strongroom"));
        gui.press(*editor.window, Qt::Key_Return);
        EXPECT_TRUE(gui.wait_until([&] {
            return maps_.area(vault.area.id).area.name == "Strongroom";
        })) << "the rename did not reach the cloud";
        EXPECT_TRUE(
            gui.wait_until([&] { return gui.shows_text("Strongroom"); }, std::chrono::seconds(60)));
        picture("08_admin_renamed");
        press_button(gui, ("map-editor-areas-delete-" + vault_id).c_str());
        picture("09_admin_delete_asked");
        press_button(gui, "map-editor-dialog-delete");
        EXPECT_TRUE(gui.wait_until([&] { return maps_.count("DELETE /areas/" + vault_id) == 1; }))
            << "the delete was not sent";
        EXPECT_TRUE(
            gui.wait_until([&] { return !gui.shows_text("Strongroom"); }, std::chrono::seconds(60)))
            << "the deleted map stayed listed";

        // The folder shared with the friend as admin; the dialog closes by itself once shared.
        const std::string folder_share =
            "map-editor-areas-folder-share-" + id_text(*keep.area.atlas_id);
        press_button(gui, folder_share.c_str());
        press_button(gui, ("map-editor-share-recipient-" + id_text(ranger)).c_str());
        press_button(gui, "map-editor-share-make-admin");
        EXPECT_TRUE(
            gui.wait_until([&] { return ticked(gui, "map-editor-share-make-admin") == true; }));
        picture("10_folder_share");
        press_button(gui, "map-editor-share-share");
        ASSERT_TRUE(gui.wait_until([&] { return maps_.grants().size() == 1; })) << "no grant made";
        const auto grant = maps_.grants().front();
        EXPECT_EQ(grant.atlas_id, keep.area.atlas_id);
        EXPECT_TRUE(grant.can_admin);
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Shared with Ranger."); }));
        picture("11_folder_shared");
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-share-share") == nullptr; }))
            << "the share dialog stayed open";

        // Opened again: the grant's line names the right, and it is revoked.
        press_button(gui, folder_share.c_str());
        const std::string revoke = "map-editor-share-revoke-" + id_text(grant.id);
        ASSERT_NE(gui.wait_for(revoke), nullptr) << "the grant is not listed";
        // The line's rights end with the word; the check box's label is "Make admin".
        const auto rights_name_admin = [&] {
            for (QWidget* child : QApplication::allWidgets()) {
                auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(child);
                if (text == nullptr || !text->isVisible()) continue;
                const std::string& shown = text->props().content;
                if (shown.ends_with("admin") && !shown.starts_with("Make")) return true;
            }
            return false;
        };
        EXPECT_TRUE(rights_name_admin()) << "the grant's line does not say admin";
        // The grants are listed below the form: scrolled into sight as a player would.
        gui.wheel(*editor.window, editor.window->rect().center(), -10);
        picture("12_folder_grant_listed");
        press_button(gui, revoke.c_str());
        QWidget* confirm = gui.wait_for("map-editor-share-revoke-confirm");
        ASSERT_NE(confirm, nullptr) << "no question before the revoke";
        gui.wheel(*editor.window, editor.window->rect().center(), -10);
        picture("13_folder_revoke_asked");
        gui.click(*confirm);
        EXPECT_TRUE(gui.wait_until([&] { return maps_.grants().empty(); })) << "not revoked";
        EXPECT_TRUE(gui.wait_until([&] { return gui.find(revoke) == nullptr; }))
            << "the revoked grant stayed listed";
        picture("14_folder_revoked");
        if (QWidget* close = gui.find("map-editor-share-close")) gui.click(*close);
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }));

        // The folder offered to the friend: the offer names only them, and the dialog says so.
        const std::string atlas_id = id_text(*keep.area.atlas_id);
        press_button(gui, ("map-editor-areas-folder-transfer-" + atlas_id).c_str());
        press_button(gui, ("map-editor-transfer-friend-" + id_text(ranger)).c_str());
        picture("15_folder_transfer");
        press_button(gui, "map-editor-transfer-send");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Offer sent. \u201cCastles\u201d transfers when they accept it "
                                  "from their Friends panel.");
        })) << "no result line after the offer";
        picture("16_folder_offered");
        const auto offers = offers_of("/atlases/" + atlas_id + "/transfer");
        ASSERT_EQ(offers.size(), 1U) << "one press, one offer";
        EXPECT_EQ(offers.front().body, "{\"to_user_id\":\"" + id_text(ranger) + "\"}");
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }))
            << "the sent offer's dialog stayed open";
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kCloudRunLimit), kJoinDeadline);

    // The program again: the marks come back from the cloud's new revision.
    tarvex_testing::MudServer again(io);
    ASSERT_TRUE(write_test_realm(home_, again.port()));
    const auto restart = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, again, std::chrono::seconds(60)));
        Editor editor{.gui = gui, .window = open_map_editor(gui)};
        ASSERT_NE(editor.window, nullptr) << "no map editor window";
        ASSERT_NO_FATAL_FAILURE(editor.open(keep));
        editor.select_room(2, 0);
        EXPECT_TRUE(gui.wait_until([&] {
            return ticked(gui, "map-editor-inspector-secret") == true;
        })) << "the court is not secret after the restart";
        editor.picture(pictures, "17_after_restart_room");
        press_button(gui, "map-editor-toolbar-secrets");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Room 2 \u2014 Court") &&
                   gui.shows_text("Room 3 \u2014 Garden") &&
                   gui.shows_text("Room 4 \u2014 Tower") &&
                   gui.shows_text("Label \u201cOld well\u201d");
        })) << "the secrets list lacks the marks after the restart";
        editor.picture(pictures, "18_after_restart_secrets");
        press_button(gui, "map-editor-dialog-close");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, restart, kCloudRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
    EXPECT_EQ(maps_.count(keep_marks), 5) << "a mark sent twice or lost";
}

} // namespace
} // namespace tarvex_app::e2e::map_editor_cloud_run
