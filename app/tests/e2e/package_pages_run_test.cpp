// The package pages' slower answers in the real program on a private X server, signed in at the
// account stand-in with the package registry's stand-in on the same server, in the default
// theme and in a light one: a local package that the account also installs is deleted, its
// account install is parked while the registry is asked and comes back when the registry still
// has it; an installed package's update held back for consent lets go of its hold when the
// sandbox is removed; and "Edit a copy" answered while an alias form holds typed text waits
// behind the unsaved-edits bar instead of replacing the form; the copy's "Show in file manager"
// hands its folder to the desktop's opener. Pictures of each step are kept with the run's
// artefacts.
#include "account_service/account_service.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/package_fixtures.hpp"
#include "package_registry/package_registry.hpp"
#include "script_packages/package_lock.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QScrollBar>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tarvex_app::e2e::package_pages_run {
namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kRunLimit{300};
constexpr const char* kAccountWaver = "tarvex://Wanderer/waver";
constexpr const char* kLocalWaver = "tarvex://local/waver";
constexpr const char* kMover = "tarvex://ann/mover";

// The file's text, or nothing while it is not there.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the wheel `turns` times down the page that holds `id`, in its margin, so the wheel
// moves the page and not an editor on it.
void scroll_down(GuiDriver& gui, const char* id, int turns) {
    QWidget* target = gui.find(id);
    for (QWidget* up = target != nullptr ? target->parentWidget() : nullptr; up != nullptr;
         up = up->parentWidget()) {
        auto* area = dynamic_cast<QAbstractScrollArea*>(up);
        if (area == nullptr || area->verticalScrollBar()->maximum() == 0) continue;
        constexpr int kMarginX = 4;
        for (int turn = 0; turn < turns; ++turn) {
            QWidget* rows = area->viewport();
            gui.wheel(*rows, QPoint(kMarginX, rows->height() / 2), -1);
        }
        return;
    }
}

class PackagePagesRunTest : public DesktopRunTest,
                            public ::testing::WithParamInterface<const char*> {
protected:
    PackagePagesRunTest() : token_(accounts_.sign_in_elsewhere(kEmail)) {
        accounts_.set_nickname(kEmail, kNickname);
        registry_.publish(kNickname, "waver",
                          alias_version("1.0.0", "wave", "waves from the cloud"));
        registry_.publish("ann", "mover", alias_version("1.0.0", "move", "moves along"));
        // The newer mover asks for a host the consent does not hold.
        registry_.publish(
            "ann", "mover",
            alias_version("1.1.0", "move", "moves faster", R"("net":["api.example.com"],)"));
    }

    // The home as an earlier run left it: signed in, in the theme under test, the local waver
    // and the account's install of the same name both on, the mover installed at 1.0.0.
    void prepare() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token_,
                              {.email = kEmail, .nickname = kNickname, .email_verified = true}));
        auto settings = tarvex_records::settings::settings_load(home_);
        settings.theme = GetParam();
        // The sandbox can be removed only with the advanced features on.
        settings.advanced_scripting_features = true;
        ASSERT_THAT(tarvex_records::settings::settings_save(home_, settings), IsOk());
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
        const fs::path folder = home_ / kServer / "packages" / "waver";
        write_text(folder / "tarvex.package.json",
                   R"({"version":"0.1.0","entry":"index.js","permissions":{"tarvex":{)"
                   R"("automations":["aliases"],"session":["send"]}}})");
        write_text(folder / "index.js", alias_module("wave", "waves from home"));
        ASSERT_THAT(script_packages::package_lock_save(
                        home_, kServer,
                        {{.specifier = kLocalWaver, .consented_permissions = alias_consent()},
                         {.specifier = kAccountWaver,
                          .last_resolved_version = "1.0.0",
                          .trusted = true,
                          .consented_permissions = alias_consent()},
                         {.specifier = kMover,
                          .last_resolved_version = "1.0.0",
                          .consented_permissions = alias_consent()}}),
                    IsOk());
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string token_;
};

TEST_P(PackagePagesRunTest, DeletesParksAndRestoresLetsGoOfAHeldUpdateAndKeepsTypedEdits) {
    const ScopedEnvironment environment = desktop_environment();
    // The desktop's opener stands in as a script that notes what it was asked to open.
    const fs::path opener = dir_.path() / "opener";
    const fs::path opened_log = dir_.path() / "opened.txt";
    write_text(opener / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened_log.string() +
                                        ".part' && mv '" + opened_log.string() + ".part' '" +
                                        opened_log.string() + "'\n");
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const ScopedEnvironment opener_first(
        {{"PATH", opener.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
    ASSERT_NO_FATAL_FAILURE(prepare());
    const fs::path pictures =
        fs::path(TARVEX_ARTIFACTS_DIR) / "package_pages_run" / theme_file_name(GetParam());

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), kServer));
        // The package windows keep one design whatever the theme; the session shows the theme.
        QWidget* main_window = gui.windows().front();
        open_automations(gui);
        QWidget* title = gui.wait_for("automations-header-title");
        ASSERT_NE(title, nullptr) << "the automations window did not open";
        QWidget* window = title->window();
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };

        // Deleted while the registry is slow: the account's install waits parked, then comes
        // back on, sandboxed, and its alias is the one that answers.
        press_button(gui, "automations-sidebar-local-waver");
        ASSERT_NE(gui.wait_for("package-delete"), nullptr) << "the local package did not open";
        registry_.set_latency(std::chrono::milliseconds(1500));
        press_scrolled_into_view(gui, "package-delete");
        press_scrolled_into_view(gui, "package-delete-confirm");
        EXPECT_TRUE(gui.wait_until([&] {
            const auto entry = lock_entry(home_, kServer, kAccountWaver);
            return entry && !entry->enabled;
        })) << "the account's install was not parked";
        EXPECT_FALSE(fs::exists(home_ / kServer / "packages" / "waver"));
        EXPECT_FALSE(lock_entry(home_, kServer, kLocalWaver)) << "the local install entry stayed";
        picture("01_deleted_install_parked");
        EXPECT_TRUE(gui.wait_until(
            [&] {
                const auto entry = lock_entry(home_, kServer, kAccountWaver);
                return entry && entry->enabled;
            },
            std::chrono::seconds(30)))
            << "the account's install did not come back";
        registry_.set_latency(std::chrono::milliseconds(0));
        EXPECT_FALSE(lock_entry(home_, kServer, kAccountWaver)->trusted)
            << "the local copy's trust stayed with the cloud version";
        EXPECT_TRUE(type_until_received(gui, mud, "wave", "waves from the cloud"))
            << "the restored install's alias did not answer";
        EXPECT_NE(gui.wait_for(std::string("automations-sidebar-package-") + kAccountWaver),
                  nullptr);
        picture("02_account_install_restored");

        // Held back for consent, then the sandbox removed: the hold goes with it.
        press_button(gui, (std::string("automations-sidebar-package-") + kMover).c_str());
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Update blocked \u2014 mover needs more permissions");
        })) << "the update was not held back";
        picture("03_update_held_back");
        press_scrolled_into_view(gui, "automations-package-remove-sandbox");
        press_scrolled_into_view(gui, "automations-package-sandbox-confirm");
        EXPECT_NE(gui.wait_for("automations-package-restore-sandbox"), nullptr)
            << "the sandbox was not removed";
        EXPECT_TRUE(gui.wait_until([&] {
            return !gui.shows_text("Update blocked \u2014 mover needs more permissions") &&
                   !gui.shows_text("LATEST (BLOCKED)");
        })) << "the held-back update stayed on a package without a sandbox";
        EXPECT_TRUE(lock_entry(home_, kServer, kMover)->trusted);
        picture("04_sandbox_removed");

        // "Edit a copy" answered while an alias form holds typed text: the text stays and the
        // copy waits behind the bar.
        registry_.set_latency(std::chrono::milliseconds(1500));
        ASSERT_NE(gui.wait_for("automations-package-edit-copy"), nullptr);
        press_scrolled_into_view(gui, "automations-package-edit-copy");
        press_button(gui, "automations-sidebar-new");
        press_button(gui, "automations-sidebar-new-Aliases");
        fill(gui, "automations-editor-name", "kill");
        EXPECT_NE(gui.wait_for("automations-unsaved-bar", std::chrono::seconds(30)), nullptr)
            << "the finished copy did not wait behind the unsaved edits";
        registry_.set_latency(std::chrono::milliseconds(0));
        auto* name = dynamic_cast<QLineEdit*>(gui.find("automations-editor-name"));
        ASSERT_NE(name, nullptr) << "the alias form was replaced";
        EXPECT_EQ(name->text().toStdString(), "kill");
        EXPECT_TRUE(fs::exists(home_ / kServer / "packages" / "mover" / "index.js"))
            << "the copy was not written";
        picture("05_copy_waits_behind_typed_text");
        press_button(gui, "automations-bar-discard");
        EXPECT_NE(gui.wait_for("package-delete"), nullptr) << "the copy's page did not open";
        picture("06_copy_opened");

        // "Show in file manager" hands the copy's folder to the desktop's opener.
        press_scrolled_into_view(gui, "package-folder-open");
        EXPECT_TRUE(gui.wait_until([&] { return read_text(opened_log).starts_with("file://"); }))
            << "the desktop's opener was not called";
        EXPECT_EQ(read_text(opened_log),
                  "file://" + (home_ / kServer / "packages" / "mover").string() + "\n");
        // Its files are tabs beside the editor; the one opened reads as chosen.
        press_scrolled_into_view(gui, "package-file-index.js");
        EXPECT_NE(gui.wait_for("package-file-editor"), nullptr) << "the file did not open";
        scroll_down(gui, "package-folder-open", 4);
        picture("07_copy_files");
        gui.settle();
        EXPECT_THAT(gui.save_picture(*main_window, pictures, "08_session"), IsOk());
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Themes, PackagePagesRunTest,
                         ::testing::Values("Tarvex", "Solarized Light"),
                         [](const auto& info) { return theme_file_name(info.param); });

} // namespace
} // namespace tarvex_app::e2e::package_pages_run
