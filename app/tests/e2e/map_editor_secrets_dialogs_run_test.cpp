// A label and the share and transfer dialogs of the map editor in the real program on a private
// X server, signed in at the account and map services' stand-ins on 127.0.0.1, in the default
// theme and in a light one, each step pictured at the windows' first size and at 1600 x 1000: a
// label made with the label tool opens where it was clicked with its own look, keeps its typed
// text when marked secret, and the share dialog counts it; the preview asked for with no grant
// chosen keeps the dialog; the transfer dialog offers the map to a friend and its answer closes.
#include "account_service/map_subjects.hpp"
#include "controls/check_box.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/map_fixtures.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tarvex_app::e2e::map_editor_secrets_dialogs_run {
namespace {

namespace fs = std::filesystem;
namespace map = tarvex_cloud::map;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kRunLimit{240};
constexpr const char* kThemes[] = {"Tarvex", "Solarized Light"};
constexpr QSize kSizes[] = {{1024, 768}, {1600, 1000}};
// Pixels per map unit of a new editor canvas.
constexpr int kZoom = 40;

std::string id_text(const map::Uuid& id) { return tarvex_platform::uuid::format_uuid(id); }

// Whether the shown check box `id` is ticked; none when none shows.
std::optional<bool> ticked(GuiDriver& gui, std::string_view id) {
    auto* box = dynamic_cast<tarvex_toolkit::controls::CheckBox*>(gui.find(id));
    if (box == nullptr) return std::nullopt;
    return box->is_checked();
}

// The text of the shown text field `id`; none when none shows.
std::optional<std::string> field_text(GuiDriver& gui, std::string_view id) {
    auto* field = dynamic_cast<QLineEdit*>(gui.find(id));
    if (field == nullptr) return std::nullopt;
    return field->text().toStdString();
}

class MapEditorSecretsDialogsRunTest : public DesktopRunTest {
protected:
    MapEditorSecretsDialogsRunTest() {
        cloud_.accounts.set_nickname(kEmail, "Wanderer");
        // One user to both stand-ins: the map service owns the map to the account that offers it.
        me_ = cloud_.accounts.user_id(kEmail);
        cloud_.maps.add_user(cloud_.token, me_, "Wanderer");
        cloud_.accounts.set_nickname("ranger@example.com", "Ranger");
        ranger_ = cloud_.accounts.user_id("ranger@example.com");
        cloud_.maps.set_nickname(ranger_, "Ranger");
        cloud_.accounts.add_friend(kEmail, {.user_id = ranger_, .nickname = "Ranger"});
    }

    // The user's own map, made anew for each run: four rooms two units apart.
    map::AreaWithDetails put_keep() {
        map::AreaWithDetails keep;
        keep.area.id = tarvex_platform::uuid::random_uuid_v4();
        keep.area.user_id = me_;
        keep.area.owner_nickname = "Wanderer";
        keep.area.name = "Keep";
        keep.area.rev = 1;
        keep.area.access = map::AreaAccess{.is_owner = true,
                                           .can_edit = true,
                                           .can_reshare = true,
                                           .can_copy = true,
                                           .can_admin = true,
                                           .include_secrets = true};
        keep.rooms = {room_at(1, 0, 0, "Hall"), room_at(2, 2, 0, "Court"),
                      room_at(3, 0, 2, "Garden"), room_at(4, 2, 2, "Tower")};
        cloud_.maps.put(keep);
        return keep;
    }

    void prepare() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), cloud_.token,
                              {.email = kEmail, .nickname = "Wanderer", .email_verified = true}));
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    }

    // Pictures `window` at each size in turn, after `check` there.
    void at_each_size(GuiDriver& gui, QWidget& window, std::string_view theme,
                      std::string_view what, const std::function<void()>& check = {}) const {
        picture_at_each_size(gui, window, kSizes, pictures_, theme, what, [&](QSize) {
            if (check) check();
        });
    }

    void script(GuiDriver& gui, const char* theme, tarvex_testing::MudServer& mud,
                const map::AreaWithDetails& keep);

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::CloudStandIns cloud_{server_, kEmail};
    map::Uuid me_{};
    map::Uuid ranger_{};
    const fs::path pictures_ = fs::path(TARVEX_ARTIFACTS_DIR) / "map_editor_secrets_dialogs_run";
};

void MapEditorSecretsDialogsRunTest::script(GuiDriver& gui, const char* theme,
                                            tarvex_testing::MudServer& mud,
                                            const map::AreaWithDetails& keep) {
    ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
    ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60)));
    QWidget* editor = open_map_editor(gui);
    ASSERT_NE(editor, nullptr) << "no map editor window";
    QWidget* row =
        gui.wait_for("map-editor-areas-row-" + id_text(keep.area.id), std::chrono::seconds(60));
    ASSERT_NE(row, nullptr) << "the area list does not show the map";
    gui.click(*row);
    tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
    ASSERT_TRUE(gui.wait_until([&] { return (canvas = canvas_in(*editor)) != nullptr; }));
    gui.settle();
    // The canvas centres on the middle of the rooms, (1, 1).
    const auto at = [&](double x, double y) {
        return QPoint(canvas->width() / 2 + static_cast<int>((x - 1) * kZoom),
                      canvas->height() / 2 + static_cast<int>((y - 1) * kZoom));
    };

    // A label made with one click below the rooms: its panel reads as a label's, not as
    // fields gone wrong.
    press_button(gui, "map-editor-toolbar-add-label");
    gui.click(*canvas, at(1, 3.5));
    ASSERT_NE(gui.wait_for("map-editor-inspector-label-text"), nullptr) << "no label was made";
    at_each_size(gui, *editor, theme, "01_label_made", [&] {
        EXPECT_FALSE(gui.shows_text("invalid value")) << "the new label's fields read as invalid";
        if (const auto size = field_text(gui, "map-editor-inspector-font-size")) {
            EXPECT_NE(*size, "0") << "the new label has no font size";
        }
    });

    // Its text typed, then marked secret: the panel keeps both, the cloud has the mark.
    ASSERT_NO_FATAL_FAILURE(fill(gui, "map-editor-inspector-label-text", "Old well"));
    gui.settle();
    press_button(gui, "map-editor-inspector-label-secret");
    EXPECT_TRUE(gui.wait_until([&] {
        const auto labels = cloud_.maps.area(keep.area.id).labels;
        return labels.size() == 1 && labels[0].is_secret && labels[0].text == "Old well";
    })) << "the typed, secret label did not reach the cloud";
    at_each_size(gui, *editor, theme, "02_label_secret", [&] {
        EXPECT_EQ(field_text(gui, "map-editor-inspector-label-text"), "Old well");
        EXPECT_EQ(ticked(gui, "map-editor-inspector-label-secret"), true);
    });

    // The share dialog counts the secret label; a preview with no grant chosen keeps it open.
    press_button(gui, "map-editor-toolbar-share");
    ASSERT_NE(gui.wait_for("map-editor-share-preview"), nullptr) << "no share dialog";
    EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("1 secret"); }))
        << "the share dialog does not count the secret label";
    at_each_size(gui, *editor, theme, "03_share_dialog");
    press_button(gui, "map-editor-share-preview");
    EXPECT_NE(gui.find("map-editor-dialog"), nullptr) << "the preview closed the dialog";
    at_each_size(gui, *editor, theme, "04_share_preview_without_grant");
    press_button(gui, "map-editor-share-close");
    EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }));

    // The transfer dialog, its offer to Ranger and the answer's own button.
    press_button(gui, "map-editor-toolbar-transfer");
    const std::string friend_id = "map-editor-transfer-friend-" + id_text(ranger_);
    ASSERT_NE(gui.wait_for(friend_id), nullptr) << "no transfer dialog listing Ranger";
    at_each_size(gui, *editor, theme, "05_transfer_dialog");
    press_button(gui, friend_id.c_str());
    press_button(gui, "map-editor-transfer-send");
    EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Offer sent."); }))
        << "the offer was not sent";
    at_each_size(gui, *editor, theme, "06_offer_sent");
    press_button(gui, "map-editor-transfer-done");
    EXPECT_TRUE(gui.wait_until([&] { return gui.find("map-editor-dialog") == nullptr; }));
    close_main_window(gui);
}

TEST_F(MapEditorSecretsDialogsRunTest, ALabelMarkedSecretIsKeptAndCountedAndTheDialogsClose) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare());
    for (const char* theme : kThemes) {
        SCOPED_TRACE(theme);
        ASSERT_NO_FATAL_FAILURE(use_theme(home_, theme));
        const map::AreaWithDetails keep = put_keep();
        boost::asio::io_context io;
        tarvex_testing::MudServer mud(io);
        ASSERT_TRUE(write_test_realm(home_, mud.port()));
        expect_clean_end(
            run_driven_gui(
                &io, [&](GuiDriver& gui) { script(gui, theme, mud, keep); }, kRunLimit),
            kJoinDeadline);
    }
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e::map_editor_secrets_dialogs_run
