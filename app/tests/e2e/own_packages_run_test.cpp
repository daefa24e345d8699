// Own packages between two programs on private X servers, each with a data folder of its own,
// signed in at the account stand-in as two friends, with the package registry's stand-in on the
// same server: the author creates a package from the template, meets a manifest error (a
// dropdown without options) and mends it, writes an alias into the entry module, publishes
// 1.0.0 and 1.1.0 with typings, shares it with the friend and makes it public. The friend's
// program, a process of its own started while the author's is open, finds it under "Shared
// with you" and on Discover, installs it, and the alias sends its line to the friend's game.
// Started again, the author's page shows the manifest and the versions as they were left.
// Pictures of each step are kept with the run's artefacts.
#include "account_service/account_service.hpp"
#include "controls/button_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "files/read_file.hpp"
#include "package_registry/package_registry.hpp"
#include "testing/child_process.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace tarvex_app::e2e::own_packages_run {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::IsOk;

constexpr std::chrono::minutes kRunLimit{12};
constexpr std::chrono::minutes kFriendLimit{6};
constexpr const char* kAuthorEmail = "me@example.com";
constexpr const char* kAuthor = "Wanderer";
constexpr const char* kFriendEmail = "them@example.com";
constexpr const char* kFriend = "Ranger";
constexpr const char* kPackage = "waver";
// The friend's program learns where the cloud is and who it is signed in as from these.
constexpr const char* kFriendApiVariable = "TARVEX_OWN_PACKAGES_RUN_API";
constexpr const char* kFriendTokenVariable = "TARVEX_OWN_PACKAGES_RUN_TOKEN";

// Typed into the entry module: one line, as the editor takes keys.
constexpr const char* kEntryModule =
    R"(import { createAlias, send } from "tarvex:core"; )"
    R"(createAlias("^wave$", () => { send("waves to the room"); }, { name: "wave" });)";
constexpr const char* kAliasLine = "waves to the room";

fs::path pictures() { return fs::path(TARVEX_ARTIFACTS_DIR) / "own_packages_run"; }

std::string file_text(const fs::path& file) {
    return tarvex_platform::files::read_text_file(file).value_or("");
}

// Turns the wheel over the page holding `id`, up or down, until the element is in view, as a
// player scrolls the long package page to what they look for.
void scroll_to(GuiDriver& gui, const std::string& id) {
    QWidget* target = gui.wait_for(id);
    ASSERT_NE(target, nullptr) << "no element " << id;
    QAbstractScrollArea* area = nullptr;
    for (QWidget* up = target->parentWidget(); up != nullptr && area == nullptr;
         up = up->parentWidget()) {
        auto* scrolls = dynamic_cast<QAbstractScrollArea*>(up);
        if (scrolls != nullptr && scrolls->verticalScrollBar()->maximum() > 0) area = scrolls;
    }
    const auto in_view = [&] { return target->visibleRegion().contains(target->rect().center()); };
    constexpr int kMostTurns = 60;
    for (int turn = 0; area != nullptr && !in_view() && turn < kMostTurns; ++turn) {
        QWidget* rows = area->viewport();
        const bool above = target->mapTo(rows, QPoint(0, 0)).y() < 0;
        // In the page's margin: over the file editor the wheel would scroll the file instead.
        constexpr int kMarginX = 4;
        gui.wheel(*rows, QPoint(kMarginX, rows->height() / 2), above ? 1 : -1);
    }
    ASSERT_TRUE(in_view()) << id << " is not scrolled into view";
}

// Presses `id` once it is scrolled into view.
void press_in_view(GuiDriver& gui, const std::string& id) {
    ASSERT_NO_FATAL_FAILURE(scroll_to(gui, id));
    gui.click(*gui.find(id));
}

// Fills the field `id` once it is scrolled into view. Select-all goes to the field itself: the
// window's focus may still sit in the file editor, which would take it.
void fill_in_view(GuiDriver& gui, const std::string& id, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(scroll_to(gui, id));
    QWidget* field = gui.find(id);
    gui.click(*field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    gui.type(*field, text);
}

// Whether the button `id` is shown and takes a press.
bool enabled(GuiDriver& gui, const std::string& id) {
    auto* button = dynamic_cast<tarvex_toolkit::controls::ButtonWidget*>(gui.find(id));
    return button != nullptr && button->status() != tarvex_toolkit::element::ButtonStatus::Disabled;
}

// The automations window of the program's one session, once open.
QWidget* automations_window(GuiDriver& gui, const tarvex_testing::MudServer& mud) {
    if (!gui.wait_until([&] { return gui.windows().size() == 1; })) return nullptr;
    if (!connect_hero(gui, mud, std::chrono::seconds(60), kServer)) return nullptr;
    open_automations(gui);
    QWidget* title = gui.wait_for("automations-header-title");
    return title == nullptr ? nullptr : title->window();
}

// One server for both stand-ins, as the program has one service address: the registry under
// its paths, the account service under every other. The author and the friend are friends.
class OwnPackagesRunTest : public DesktopRunTest {
protected:
    OwnPackagesRunTest()
        : author_token_(accounts_.sign_in_elsewhere(kAuthorEmail)),
          friend_token_(accounts_.sign_in_elsewhere(kFriendEmail)) {
        accounts_.set_nickname(kAuthorEmail, kAuthor);
        accounts_.set_nickname(kFriendEmail, kFriend);
        accounts_.add_friend(kAuthorEmail,
                             {.user_id = accounts_.user_id(kFriendEmail), .nickname = kFriend});
        accounts_.add_friend(kFriendEmail,
                             {.user_id = accounts_.user_id(kAuthorEmail), .nickname = kAuthor});
    }

    // Runs the friend's program: this test program again, on a data folder and an X server of
    // its own, while the author's program keeps running its events. Its output is kept beside
    // the pictures.
    void run_friends_program(GuiDriver& gui) {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        fs::create_directories(pictures());
        const fs::path output = pictures() / "friend.output.txt";
        auto child = tarvex_testing::ChildProcess::start(
            self, {.arguments = {"--gtest_filter=OwnPackagesRunTest.TheFriendsProgram"},
                   .environment = {{kFriendApiVariable, server_.url("")},
                                   {kFriendTokenVariable, friend_token_}},
                   .output = output});
        ASSERT_THAT(child, IsOk());
        const bool ended = gui.wait_until([&] { return !child->is_running(); }, kFriendLimit);
        const auto code = child->wait_for(std::chrono::seconds(ended ? 5 : 0));
        const std::string log = file_text(output);
        ASSERT_EQ(code, std::optional<int>(0)) << "the friend's program failed:\n" << log;
        ASSERT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string author_token_;
    const std::string friend_token_;
};

TEST_F(OwnPackagesRunTest, ThePackageAFriendInstallsFromSharingAndDiscover) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(
        sign_in_as_before(home_, server_.url(""), author_token_,
                          {.email = kAuthorEmail, .nickname = kAuthor, .email_verified = true}));
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path folder = home_ / kServer / "packages" / kPackage;
    const fs::path manifest_file = folder / "tarvex.package.json";
    const std::string friend_row =
        "package-share-" + tarvex_platform::uuid::format_uuid(accounts_.user_id(kFriendEmail));

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    std::string manifest_left;

    const auto author = [&](GuiDriver& gui) {
        QWidget* window = automations_window(gui, mud);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures(), name), IsOk());
        };
        const auto edit_manifest = [&] {
            ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-edit"));
            ASSERT_NE(gui.wait_for("manifest-version"), nullptr) << "the manifest editor is shut";
        };
        const auto save_manifest = [&] {
            ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-save"));
            EXPECT_TRUE(gui.wait_until([&] { return gui.find("manifest-save") == nullptr; }))
                << "the manifest editor stayed open";
        };
        const auto publish = [&](const std::string& version) {
            ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "package-publish"));
            const std::string reported = "Published v" + version + " \u00b7 1 declaration file";
            const bool published =
                gui.wait_until([&] { return gui.shows_text(reported); }, std::chrono::seconds(120));
            picture("published_" + version);
            ASSERT_TRUE(published) << "no report " << reported;
            ASSERT_NE(gui.wait_for("package-version-" + version), nullptr)
                << "the versions list does not show " << version;
        };

        // A package from the template, opened on its page.
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "automations-overview-create-Package"));
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "automations-new-package-name", kPackage));
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "automations-new-package-create"));
        ASSERT_NE(gui.wait_for("manifest-edit"), nullptr) << "the new package's page did not open";
        EXPECT_TRUE(fs::exists(folder / "index.ts"));
        picture("01_created");

        // A dropdown without options is refused with its reason, the edits kept; one option
        // mends it, saved with the capabilities the alias needs.
        ASSERT_NO_FATAL_FAILURE(edit_manifest());
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "manifest-version", "1.0.0"));
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "manifest-description", "Waves to the room"));
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-add-Add parameter"));
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "manifest-param-0-key", "mood"));
        ASSERT_NO_FATAL_FAILURE(scroll_to(gui, "manifest-param-0-type"));
        ASSERT_NO_FATAL_FAILURE(pick(gui, "manifest-param-0-type", "Dropdown"));
        const std::string template_manifest = file_text(manifest_file);
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-save"));
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("a dropdown needs at least one option.");
        })) << "the manifest error is not shown";
        ASSERT_NO_FATAL_FAILURE(scroll_to(gui, "manifest-error"));
        picture("02_manifest_error");
        EXPECT_EQ(file_text(manifest_file), template_manifest) << "a refused manifest was written";
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-add-Add option"));
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "manifest-param-0-option-0-value", "warmly"));
        EXPECT_FALSE(gui.shows_text("a dropdown needs at least one option."))
            << "the error outlived the edit";
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "manifest-tab-Capabilities"));
        for (const char* capability : {"manifest-capability-0", "manifest-capability-2"}) {
            ASSERT_NO_FATAL_FAILURE(press_in_view(gui, capability));
        }
        picture("03_capabilities");
        ASSERT_NO_FATAL_FAILURE(save_manifest());
        const std::string saved = file_text(manifest_file);
        EXPECT_NE(saved.find("\"warmly\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"aliases\""), std::string::npos) << saved;
        picture("04_manifest_saved");

        // The entry module gets the alias in the page's file editor.
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "package-file-index.ts"));
        ASSERT_NO_FATAL_FAILURE(scroll_to(gui, "package-file-editor"));
        QWidget* editor = gui.find("package-file-editor");
        gui.click(*editor);
        gui.press(*editor, Qt::Key_A, Qt::ControlModifier);
        gui.type(*editor, kEntryModule);
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "package-file-save"));
        EXPECT_TRUE(gui.wait_until([&] { return file_text(folder / "index.ts") == kEntryModule; }))
            << "the entry module holds " << file_text(folder / "index.ts");
        picture("05_entry_module");

        // Two versions, each with its declarations.
        ASSERT_NO_FATAL_FAILURE(publish("1.0.0"));
        EXPECT_FALSE(enabled(gui, "package-publish")) << "a published version can be sent again";
        ASSERT_NO_FATAL_FAILURE(edit_manifest());
        ASSERT_NO_FATAL_FAILURE(fill_in_view(gui, "manifest-version", "1.1.0"));
        ASSERT_NO_FATAL_FAILURE(save_manifest());
        ASSERT_NO_FATAL_FAILURE(publish("1.1.0"));
        EXPECT_NE(gui.wait_for("package-version-1.0.0"), nullptr);

        // Shared with the friend, then public.
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, friend_row));
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Shared with Ranger."); }))
            << "the share was not confirmed";
        picture("06_shared");
        ASSERT_NO_FATAL_FAILURE(press_in_view(gui, "package-visibility"));
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Anyone can discover and install it.");
        })) << "the package did not turn public";
        picture("07_public");
        manifest_left = file_text(manifest_file);

        ASSERT_NO_FATAL_FAILURE(run_friends_program(gui));
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, author, kRunLimit), kJoinDeadline);

    // Started again, the page reads the manifest and the registry's versions as left.
    tarvex_testing::MudServer again(io);
    ASSERT_TRUE(write_test_realm(home_, again.port()));
    const auto restarted = [&](GuiDriver& gui) {
        QWidget* window = automations_window(gui, again);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        press_button(gui, (std::string("automations-sidebar-local-") + kPackage).c_str());
        ASSERT_NO_FATAL_FAILURE(scroll_to(gui, "package-version-1.1.0"));
        for (const char* shown : {"You own this package \u00b7 v1.1.0", "dropdown (1 options)",
                                  "Waves to the room", "Public"}) {
            EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text(shown); })) << shown;
        }
        EXPECT_NE(gui.wait_for("package-version-1.0.0"), nullptr);
        EXPECT_NE(gui.wait_for("package-version-1.1.0"), nullptr);
        gui.settle();
        EXPECT_THAT(gui.save_picture(*window, pictures(), "08_after_restart"), IsOk());
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, restarted, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
    EXPECT_EQ(file_text(manifest_file), manifest_left);
}

// The friend's program, run by the test above in a process of its own.
TEST_F(OwnPackagesRunTest, TheFriendsProgram) {
    const char* api = std::getenv(kFriendApiVariable);
    const char* token = std::getenv(kFriendTokenVariable);
    if (api == nullptr || token == nullptr) GTEST_SKIP() << "the friend's side of the run above";
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(sign_in_as_before(
        home_, api, token, {.email = kFriendEmail, .nickname = kFriend, .email_verified = true}));
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = automations_window(gui, mud);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures(), name), IsOk());
        };

        press_button(gui, "automations-toolbar-private-shared");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Wanderer \u00b7 v1.1.0"); }))
            << "the shared package is not listed";
        EXPECT_NE(gui.wait_for("automations-shared-install-0"), nullptr);
        picture("10_friend_shared_with_you");

        press_button(gui, "automations-toolbar-discover");
        press_button(gui, "automations-discover-scope-all");
        ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-discover-search", kPackage));
        press_button(gui, "automations-discover-run");
        const std::string card =
            std::string("automations-package-card-") + kAuthor + "-" + kPackage + "-view";
        ASSERT_NE(gui.wait_for(card), nullptr) << "Discover did not find the package";
        picture("11_friend_discover");
        press_button(gui, card.c_str());
        press_button(gui, "automations-discover-install");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Install waver v1.1.0"); }))
            << "no consent for the latest version";
        EXPECT_TRUE(gui.shows_text("Create aliases"));
        picture("12_friend_consent");
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-install-enabled"));
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Installed and enabled waver."); }))
            << "the install was not reported";
        EXPECT_TRUE(type_until_received(gui, mud, "wave", kAliasLine))
            << "the package's alias did not send its line";
        picture("13_friend_runs_it");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e::own_packages_run
