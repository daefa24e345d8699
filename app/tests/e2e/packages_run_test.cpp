// Cloud packages in the real program on a private X server, signed in from a stored token at
// the account stand-in, with the package registry's stand-in on the same server and a real
// Secret Service (run under testing/keyring/with-keyring): a package is found, read, rated and
// commented on; its install says what it may and may not do and what comes with it before
// anything is written; installed and enabled, its setting and secret are asked for, the secret
// goes to the keyring only, and the package's alias sends a line built from the setting. A
// newer version with the same permissions loads on Reload, one asking for another host is held
// back until granted; switched off the package stops, and its uninstall takes the helper along
// with the settings and the secret, also after a restart. Two packages of one name switch in the
// sidebar; a package whose module was changed after publishing stays out, naming the mismatch,
// and neither shows its source nor copies; a package asking for a grant no sandbox can check
// installs nothing. Without a Secret Service a secret goes to its scrambled file and says so, and
// the next save with one moves it there. Pictures of each step are kept with the run's
// artefacts.
#include "account_service/account_service.hpp"
#include "credentials/system_credential_store.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/package_fixtures.hpp"
#include "files/read_file.hpp"
#include "package_registry/package_registry.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_secrets.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_app::e2e::packages_run {
namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using tarvex_testing::IsOk;
using tarvex_testing::services::RegistryVersion;

constexpr std::chrono::seconds kRunLimit{300};
constexpr const char* kGreeter = "tarvex://ann/greeter";
constexpr const char* kHelper = "tarvex://ann/helper";
constexpr const char* kSecret = "s3cret-token";

// The package's alias sends a line built from its setting and says whether its secret is set.
std::string greeter_module(std::string_view word) {
    return fmt::format(R"js(
import {{ createAlias, send }} from "tarvex:core";
import {{ get }} from "tarvex:params";
createAlias("^hello$", () => {{
  send(`{} ${{get("greeting")}} ${{get("token") ? "with" : "without"}} secret`);
}}, {{ name: "hello" }});
)js",
                       word);
}

// The permissions of a greeter that may connect to `hosts`.
std::string greeter_manifest(const std::vector<std::string>& hosts) {
    std::string net;
    for (const std::string& host : hosts)
        net += (net.empty() ? "" : ",") + fmt::format("\"{}\"", host);
    return fmt::format(R"(,"params":[{{"key":"greeting","type":"string","required":true}},)"
                       R"({{"key":"token","type":"string","secret":true,"required":true}}],)"
                       R"("permissions":{{"net":[{}],"read":["$DATA/notes"],)"
                       R"("tarvex":{{"automations":["aliases"],"session":["send"]}}}})",
                       net);
}

RegistryVersion greeter_version(std::string version, std::string_view word,
                                const std::vector<std::string>& hosts) {
    return {.version = std::move(version),
            .modules = {{"index.js", greeter_module(word)}},
            .dependencies = {{.owner = "ann",
                              .name = "helper",
                              .range = "^1.0.0",
                              .resolved_version = "1.0.0"}},
            .manifest_extra = greeter_manifest(hosts),
            .required_packages = {std::string(kHelper) + "@^1.0.0"}};
}

bool keyring_running() {
    const char* service = std::getenv("TARVEX_TEST_SECRET_SERVICE");
    return service != nullptr && std::string_view(service) == "running";
}

// The lock's specifiers, in file order; "unreadable" when it does not load.
std::vector<std::string> locked(const fs::path& home) {
    auto lock = script_packages::package_lock_load(home, kServer);
    if (!lock) return {"unreadable"};
    std::vector<std::string> specifiers;
    for (const auto& entry : lock->packages)
        specifiers.push_back(entry.specifier);
    return specifiers;
}

std::string file_text(const fs::path& file) {
    return tarvex_platform::files::read_text_file(file).value_or("");
}

// Once the main window shows, connects the hero of the test server to `mud`.
void connect_when_shown(GuiDriver& gui, const tarvex_testing::MudServer& mud) {
    ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
    ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), kServer));
}

// Opens the automations window from the main window: its window once its header shows.
QWidget* opened_automations(GuiDriver& gui) {
    open_automations(gui);
    QWidget* title = gui.wait_for("automations-header-title");
    return title == nullptr ? nullptr : title->window();
}

// One server for both stand-ins, as the program has one service address: the registry under
// its paths, the account service under every other.
class PackagesRunTest : public DesktopRunTest {
protected:
    PackagesRunTest() : token_(accounts_.sign_in_elsewhere(kEmail)) {
        accounts_.set_nickname(kEmail, kNickname);
        registry_.add({.owner = "ann",
                       .name = "greeter",
                       .description = "Greets the room",
                       .readme = std::string("# Greeter\n\nSays hello for you.\n")});
        registry_.publish("ann", "greeter", greeter_version("1.0.0", "greet", {"api.example.com"}));
        registry_.publish(
            "ann", "helper",
            {.version = "1.0.0",
             .manifest_extra = R"(,"params":[{"key":"colour","type":"string","required":true}])"});
    }

    // The private X server, on the session bus the keyring serves.
    [[nodiscard]] ScopedEnvironment keyring_environment() const {
        return ScopedEnvironment({{"DISPLAY", xvfb_->display()}, {"QT_QPA_PLATFORM", "xcb"}});
    }

    // The program's home, signed in as at an earlier run, and its tooling started.
    void start_signed_in() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token_,
                              {.email = kEmail, .nickname = kNickname, .email_verified = true}));
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string token_;
};

TEST_F(PackagesRunTest, FindsInstallsConfiguresRunsAndHoldsBackAPackageThatAsksForMore) {
    if (!keyring_running()) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    const ScopedEnvironment environment = keyring_environment();
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "packages_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_NO_FATAL_FAILURE(connect_when_shown(gui, mud));
        QWidget* window = opened_automations(gui);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };

        // Discover: searched, opened, rated and commented on.
        press_button(gui, "automations-toolbar-discover");
        press_button(gui, "automations-discover-scope-all");
        ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-discover-search", "greet"));
        press_button(gui, "automations-discover-run");
        ASSERT_NE(gui.wait_for("automations-package-card-ann-greeter-view"), nullptr)
            << "the search did not find the package";
        picture("01_discover_results");
        press_button(gui, "automations-package-card-ann-greeter-view");
        ASSERT_NE(gui.wait_for("automations-discover-install"), nullptr)
            << "the package's page did not open";
        press_button(gui, "automations-discover-star-4");
        EXPECT_TRUE(gui.wait_until([&] {
            const auto stars = registry_.ratings("ann", "greeter");
            return stars.contains(kNickname) && stars.at(kNickname) == 4;
        })) << "the rating did not reach the registry";
        ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-discover-comment", "Works well"));
        press_button(gui, "automations-discover-post");
        EXPECT_TRUE(gui.wait_until([&] {
            const auto comments = registry_.comments("ann", "greeter");
            return comments.size() == 1 && comments[0].body == "Works well";
        })) << "the comment did not reach the registry";
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Works well"); }));
        picture("02_discover_detail");

        // The install says what the package may and may not do, and what comes with it;
        // nothing is written before it is confirmed.
        press_button(gui, "automations-discover-install");
        ASSERT_NE(gui.wait_for("automations-install-title"), nullptr) << "no consent dialog";
        for (const char* shown : {"Install greeter v1.0.0", "This package will be able to:",
                                  "api.example.com", "<data>/notes", "Create aliases",
                                  "It will NOT be able to:", "This also installs:", "helper"}) {
            EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text(shown); })) << shown;
        }
        picture("03_install_consent");
        EXPECT_FALSE(fs::exists(home_ / kServer / script_packages::kPackageLockFileName))
            << "the lock was written before the consent";

        // "Install & enable": both packages, then a dialog for each one's missing settings, in
        // either order: the greeter's filled in, the helper's cancelled.
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-install-enabled"));
        bool greeter_done = false;
        bool helper_done = false;
        for (int dialog = 0; dialog < 2; ++dialog) {
            const auto asked = [&](const char* name) {
                return gui.shows_text(fmt::format("Configure {} v1.0.0", name));
            };
            const bool shown = gui.wait_until([&] {
                return (!greeter_done && asked("greeter")) || (!helper_done && asked("helper"));
            });
            if (!shown) picture("04_no_settings_dialog");
            ASSERT_TRUE(shown) << "a package's settings were not asked for";
            EXPECT_THAT(locked(home_), ::testing::UnorderedElementsAre(kGreeter, kHelper));
            if (!greeter_done && asked("greeter")) {
                ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-param-greeting", "friends"));
                ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-param-token", kSecret));
                picture("04_configure_greeter");
                press_button(gui, "automations-settings-save");
                greeter_done = true;
            } else {
                picture("05_configure_helper");
                press_button(gui, "automations-settings-cancel");
                helper_done = true;
            }
            gui.settle();
        }
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.find("automations-settings-title") == nullptr;
        })) << "a settings dialog stayed open";

        // The secret is in the keyring, and in no file of the server.
        auto store = tarvex_platform::credentials::make_system_credential_store();
        const auto kept = store->get_password(
            tarvex_records::record_files::package_secret_entry(kServer, kGreeter, "token"));
        EXPECT_EQ(kept.value_or(""), kSecret) << "the secret is not in the keyring";
        const std::string values = file_text(home_ / kServer / "tarvex.params.json");
        EXPECT_NE(values.find("friends"), std::string::npos) << "the setting was not saved";
        EXPECT_EQ(values.find(kSecret), std::string::npos) << "the secret is in the values file";
        EXPECT_TRUE(script_packages::package_secrets_fallback_load(home_ / kServer).empty())
            << "the secret fell back to the scrambled file";

        // The package runs: its alias sends a line built from the setting.
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "greet friends with secret"))
            << "the package's alias did not send its line";
        picture("06_installed");

        // A newer version with the same permissions loads on Reload.
        registry_.publish("ann", "greeter",
                          greeter_version("1.1.0", "welcome", {"api.example.com"}));
        press_button(gui, "automations-toolbar-reload");
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "welcome friends with secret"))
            << "the same-permission update did not load";

        // One asking for another host is held back, the old one running, until granted.
        registry_.publish("ann", "greeter",
                          greeter_version("1.2.0", "hi", {"api.example.com", "b.example.com"}));
        press_button(gui, "automations-toolbar-reload");
        press_button(gui, (std::string("automations-sidebar-package-") + kGreeter).c_str());
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Update blocked \u2014 greeter needs more permissions");
        })) << "the update was not held back";
        EXPECT_TRUE(gui.shows_text("LATEST (BLOCKED)"));
        EXPECT_TRUE(gui.shows_text("b.example.com"));
        picture("07_update_blocked");
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "welcome friends with secret"))
            << "the version in use stopped";
        press_button(gui, "automations-held-back-grant");
        EXPECT_TRUE(
            gui.wait_until([&] { return gui.shows_text("Updated permissions for greeter"); }));
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "hi friends with secret"))
            << "the granted update did not load";
        picture("08_update_granted");

        // Switched off, the package stops: its alias no longer takes the line.
        press_button(gui, "automations-package-enabled");
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "hello"))
            << "the line never went out as typed";
        const std::size_t greeted = times_received(mud, "hi friends with secret");
        EXPECT_TRUE(type_until_received(gui, mud, "hello", "hello"));
        EXPECT_EQ(times_received(mud, "hi friends with secret"), greeted)
            << "the disabled package still took its alias";
        picture("09_disabled");

        // Uninstalled, the helper nothing else needs goes along, with the settings and secret.
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-package-uninstall"));
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Also remove helper? Nothing else requires it afterward.");
        })) << "the uninstall did not say what goes along";
        picture("10_uninstall_asked");
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-uninstall-confirm"));
        EXPECT_TRUE(gui.wait_until([&] { return locked(home_).empty(); }))
            << "the lock still holds " << ::testing::PrintToString(locked(home_));
        EXPECT_TRUE(gui.wait_until([&] {
            return file_text(home_ / kServer / "tarvex.params.json").find("friends") ==
                   std::string::npos;
        })) << "the setting stayed";
        // The secret goes after the values, in the same task: wait for it as for them.
        EXPECT_TRUE(gui.wait_until([&] {
            return !store
                        ->get_password(tarvex_records::record_files::package_secret_entry(
                            kServer, kGreeter, "token"))
                        .has_value();
        })) << "the secret stayed in the keyring";
        picture("11_uninstalled");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);

    // Started again, nothing of the package comes back.
    tarvex_testing::MudServer again(io);
    ASSERT_TRUE(write_test_realm(home_, again.port()));
    const auto restart = [&](GuiDriver& gui) {
        ASSERT_NO_FATAL_FAILURE(connect_when_shown(gui, again));
        QWidget* window = opened_automations(gui);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        gui.settle();
        EXPECT_EQ(gui.find(std::string("automations-sidebar-package-") + kGreeter), nullptr);
        EXPECT_EQ(gui.find(std::string("automations-sidebar-package-") + kHelper), nullptr);
        EXPECT_THAT(gui.save_picture(*window, pictures, "12_after_restart"), IsOk());
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, restart, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
    EXPECT_TRUE(locked(home_).empty());
    auto store = tarvex_platform::credentials::make_system_credential_store();
    EXPECT_FALSE(store
                     ->get_password(tarvex_records::record_files::package_secret_entry(
                         kServer, kGreeter, "token"))
                     .has_value())
        << "the secret came back";
}

// Two installed packages named alike, one of them on; one whose module the registry serves
// changed since it was published. The lock is written before the start, as an earlier run left
// it.
TEST_F(PackagesRunTest, SwitchesSameNamedPackagesAndKeepsOutWhatCannotBeTrusted) {
    if (!keyring_running()) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    const ScopedEnvironment environment = keyring_environment();
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "packages_run";
    constexpr const char* kAnnCaller = "tarvex://ann/caller";
    constexpr const char* kBoCaller = "tarvex://bo/caller";
    constexpr const char* kTool = "tarvex://ann/tool";
    registry_.publish("ann", "caller", alias_version("1.0.0", "call", "ann calls"));
    registry_.publish("bo", "caller", alias_version("1.0.0", "call", "bo calls"));
    registry_.publish("ann", "tool", alias_version("1.0.0", "tool", "tool ran"));
    registry_.tamper("ann", "tool", "1.0.0", "index.js", "send('changed');\n");
    registry_.add({.owner = "ann", .name = "notes", .description = "Keeps notes"});
    registry_.publish("ann", "notes",
                      alias_version("1.0.0", "note", "noted", R"("read":["notes"],)"));
    ASSERT_THAT(
        script_packages::package_lock_save(
            home_, kServer,
            {{.specifier = kAnnCaller, .consented_permissions = alias_consent()},
             {.specifier = kBoCaller, .consented_permissions = alias_consent(), .enabled = false},
             {.specifier = kTool, .consented_permissions = alias_consent()}}),
        IsOk());

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_NO_FATAL_FAILURE(connect_when_shown(gui, mud));

        // The session names the module that does not match and leaves its package out.
        std::string shown;
        EXPECT_TRUE(gui.wait_until(
            [&] {
                shown = session_text(gui);
                return shown.find("integrity mismatch for tarvex://ann/tool/index.js") !=
                       std::string::npos;
            },
            std::chrono::seconds(60)))
            << "the session did not name the mismatch:\n"
            << shown;
        EXPECT_NE(shown.find("[package] tool not loaded"), std::string::npos) << shown;
        EXPECT_TRUE(type_until_received(gui, mud, "call", "ann calls"));
        EXPECT_TRUE(type_until_received(gui, mud, "tool", "tool"))
            << "the line never went out as typed";
        EXPECT_EQ(times_received(mud, "tool ran") + times_received(mud, "changed"), 0U)
            << "the changed package ran";
        EXPECT_THAT(gui.save_picture(*gui.windows().front(), pictures, "20_mismatch_named"),
                    IsOk());

        QWidget* window = opened_automations(gui);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };

        // The open mark of the package that is off turns it on and its namesake off.
        ASSERT_NE(gui.wait_for(std::string("automations-sidebar-package-") + kAnnCaller), nullptr);
        picture("21_same_named");
        press_button(gui, (std::string("automations-sidebar-switch-") + kBoCaller).c_str());
        EXPECT_TRUE(gui.wait_until([&] {
            const auto ann = lock_entry(home_, kServer, kAnnCaller);
            const auto bo = lock_entry(home_, kServer, kBoCaller);
            return ann && bo && !ann->enabled && bo->enabled;
        })) << "the switch did not reach the lock";
        EXPECT_TRUE(type_until_received(gui, mud, "call", "bo calls"))
            << "the other package did not run";
        const std::size_t ann_calls = times_received(mud, "ann calls");
        EXPECT_TRUE(type_until_received(gui, mud, "call", "bo calls"));
        EXPECT_EQ(times_received(mud, "ann calls"), ann_calls) << "both packages took the alias";
        picture("22_switched");

        // Neither its source nor a copy comes from a module that does not match.
        press_button(gui, (std::string("automations-sidebar-package-") + kTool).c_str());
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-package-tab-source"));
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-package-module-0"));
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Couldn't load source: "); }))
            << "the source tab did not say why";
        EXPECT_TRUE(gui.shows_text("package module integrity mismatch"));
        picture("23_source_refused");
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-package-edit-copy"));
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Couldn't edit a copy: "); }))
            << "the copy did not say why";
        const fs::path local = home_ / kServer / "packages";
        EXPECT_TRUE(!fs::exists(local) || fs::is_empty(local)) << "the failed copy left a folder";
        picture("24_copy_refused");

        // A grant no sandbox can check: the consent says so, and nothing installs.
        press_button(gui, "automations-toolbar-discover");
        press_button(gui, "automations-discover-scope-all");
        ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-discover-search", "notes"));
        press_button(gui, "automations-discover-run");
        press_button(gui, "automations-package-card-ann-notes-view");
        press_button(gui, "automations-discover-install");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("invalid permission entry in read: notes");
        })) << "the consent did not refuse the grant";
        picture("25_grant_refused");
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-install-enabled"));
        gui.settle();
        EXPECT_FALSE(lock_entry(home_, kServer, "tarvex://ann/notes"))
            << "the refused package was written";
        EXPECT_EQ(locked(home_).size(), 3U);
        press_button(gui, "automations-install-cancel");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

// Without a Secret Service the setting's secret goes to the scrambled file and the save says so;
// started again with one answering, the next save moves it into the keyring.
TEST_F(PackagesRunTest, KeepsASecretInItsFileWithoutASecretServiceUntilOneAnswers) {
    if (!keyring_running()) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    constexpr const char* kKeeper = "tarvex://ann/keeper";
    RegistryVersion keeper = alias_version("1.0.0", "keep", "unused");
    keeper.modules = {{"index.js", R"js(
import { createAlias, send } from "tarvex:core";
import { get } from "tarvex:params";
createAlias("^keep$", () => { send(`keeper ${get("token") ? "with" : "without"} secret`); },
            { name: "keep" });
)js"}};
    keeper.manifest_extra =
        R"(,"params":[{"key":"token","type":"string","secret":true,"required":true}])" +
        keeper.manifest_extra;
    registry_.publish("ann", "keeper", keeper);
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "packages_run";
    const auto secret_entry =
        tarvex_records::record_files::package_secret_entry(kServer, kKeeper, "token");
    const std::string fallback_member = secret_entry.user;
    const auto in_file = [&] {
        return script_packages::package_secrets_fallback_load(home_ / kServer)
            .contains(fallback_member);
    };

    // Types the secret into the package's settings and saves: whether `said` then shows.
    const auto save_secret = [&](GuiDriver& gui, const tarvex_testing::MudServer& mud,
                                 const std::string& secret, const std::string& said,
                                 const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(connect_when_shown(gui, mud));
        QWidget* window = opened_automations(gui);
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        press_button(gui, (std::string("automations-sidebar-package-") + kKeeper).c_str());
        ASSERT_NO_FATAL_FAILURE(
            fill(gui, "automations-param-token", QString::fromStdString(secret)));
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-package-settings-save"));
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text(said); })) << said;
        gui.settle();
        EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        EXPECT_TRUE(type_until_received(gui, mud, "keep", "keeper with secret"))
            << "the package did not find its secret";
        close_main_window(gui);
    };

    boost::asio::io_context io;
    {
        // No session bus: no Secret Service can answer.
        const ScopedEnvironment environment = desktop_environment();
        ASSERT_NO_FATAL_FAILURE(start_signed_in());
        ASSERT_THAT(
            script_packages::package_lock_save(
                home_, kServer, {{.specifier = kKeeper, .consented_permissions = alias_consent()}}),
            IsOk());
        tarvex_testing::MudServer mud(io);
        ASSERT_TRUE(write_test_realm(home_, mud.port()));
        expect_clean_end(
            run_driven_gui(
                &io,
                [&](GuiDriver& gui) {
                    save_secret(gui, mud, "first-key",
                                "Saved settings. Saved to a scrambled file on this device: the OS "
                                "keychain is unavailable.",
                                "30_secret_in_file");
                },
                kRunLimit),
            kJoinDeadline);
        tarvex_engine::set_program_tooling(nullptr);
    }
    EXPECT_TRUE(in_file()) << "the secret is not in the scrambled file";

    const ScopedEnvironment environment = keyring_environment();
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    expect_clean_end(run_driven_gui(
                         &io,
                         [&](GuiDriver& gui) {
                             save_secret(gui, mud, "second-key", "Saved settings.",
                                         "31_secret_moved");
                         },
                         kRunLimit),
                     kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
    auto store = tarvex_platform::credentials::make_system_credential_store();
    EXPECT_EQ(store->get_password(secret_entry).value_or(""), "second-key")
        << "the secret is not in the keyring";
    EXPECT_FALSE(in_file()) << "the file still holds the secret";
}

} // namespace
} // namespace tarvex_app::e2e::packages_run
