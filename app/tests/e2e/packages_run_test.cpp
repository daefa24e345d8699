// Cloud packages in the real program on a private X server, signed in from a stored token at
// the account stand-in, with the package registry's stand-in on the same server and a real
// Secret Service (run under testing/keyring/with-keyring): a package is found, read, rated and
// commented on; its install says what it may and may not do and what comes with it before
// anything is written; installed and enabled, its setting and secret are asked for, the secret
// goes to the keyring only, and the package's alias sends a line built from the setting. A
// newer version with the same permissions loads on Reload, one asking for another host is held
// back until granted; switched off the package stops, and its uninstall takes the helper along
// with the settings and the secret, also after a restart. Pictures of each step are kept with the
// run's artefacts.
#include "account_service/account_service.hpp"
#include "credentials/system_credential_store.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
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
#include <string>
#include <vector>

namespace tarvex_app::e2e::packages_run {
namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using tarvex_testing::IsOk;
using tarvex_testing::maps::RegistryVersion;

constexpr std::chrono::seconds kRunLimit{300};
constexpr const char* kEmail = "me@example.com";
constexpr const char* kNickname = "Wanderer";
constexpr const char* kServer = "testrealm";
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

    tarvex_testing::HttpServer server_;
    tarvex_testing::maps::PackageRegistry registry_{server_};
    tarvex_testing::maps::AccountService accounts_{server_};
    const std::string token_;
};

TEST_F(PackagesRunTest, FindsInstallsConfiguresRunsAndHoldsBackAPackageThatAsksForMore) {
    if (!keyring_running()) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    const ScopedEnvironment environment(
        {{"DISPLAY", xvfb_->display()}, {"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(
        sign_in_as_before(home_, server_.url(""), token_,
                          {.email = kEmail, .nickname = kNickname, .email_verified = true}));
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "packages_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), kServer));
        ASSERT_NO_FATAL_FAILURE(open_automations(gui));
        QWidget* title = gui.wait_for("automations-header-title");
        ASSERT_NE(title, nullptr) << "the automations window did not open";
        QWidget* window = title->window();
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
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, again, std::chrono::seconds(60), kServer));
        ASSERT_NO_FATAL_FAILURE(open_automations(gui));
        QWidget* title = gui.wait_for("automations-header-title");
        ASSERT_NE(title, nullptr) << "the automations window did not open";
        gui.settle();
        EXPECT_EQ(gui.find(std::string("automations-sidebar-package-") + kGreeter), nullptr);
        EXPECT_EQ(gui.find(std::string("automations-sidebar-package-") + kHelper), nullptr);
        EXPECT_THAT(gui.save_picture(*title->window(), pictures, "12_after_restart"), IsOk());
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

} // namespace
} // namespace tarvex_app::e2e::packages_run
