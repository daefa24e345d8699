// Packages under faults in the real program on a private X server, signed in at the account
// stand-in with the package registry's stand-in on the same server, in the default theme and in
// a light one, each step pictured at the windows' first size and at 1600 x 1000: the overview
// counts an installed package's alias as active; the consent of a package that asks for a lot
// lists what it grants and keeps its buttons in sight, and installed switched off it asks for its
// settings, names what came along and reads as switched off; a search the registry fails says so
// and leaves no older results under it; an install the registry stops answering says it failed
// while the installed package goes on answering, and a Reload meanwhile keeps it answering too.
#include "account_service/account_service.hpp"
#include "controls/text_view.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/package_fixtures.hpp"
#include "package_registry/package_registry.hpp"
#include "script_packages/package_lock.hpp"
#include "settings/settings.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvex_app::e2e::package_faults_run {
namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kRunLimit{300};
constexpr const char* kGreeter = "tarvex://ann/greeter";
constexpr const char* kThemes[] = {"Tarvex", "Solarized Light"};
constexpr QSize kSizes[] = {{1024, 768}, {1600, 1000}};
// How long the window's cloud requests here go without a byte before they fail.
constexpr std::chrono::seconds kWindowStall{5};
// Longer than the program's registry requests wait without an answer (the window's above, a
// session's package requests eight seconds).
constexpr std::chrono::seconds kRegistryGivesUp{40};

// Asks for every kind of grant there is, with a setting and a secret to fill in.
constexpr const char* kGreedyManifest =
    R"(,"params":[{"key":"region","type":"string","required":true},)"
    R"({"key":"token","type":"string","secret":true,"required":true}],)"
    R"("permissions":{"net":["a.example","b.example:8443","c.example"],)"
    R"("read":["/etc"],"write":["$DATA/out"],"env":["HOME","TOKEN"],)"
    R"("tarvex":{"automations":["aliases","triggers"],"session":["send","echo"],)"
    R"("events":["subscribe","emit"],"mapper":["read","write"]}})";

// The texts shown inside `widget`.
std::vector<std::string> texts_in(QWidget& widget) {
    std::vector<std::string> shown;
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(child);
        if (text != nullptr && text->isVisible()) shown.push_back(text->props().content);
    }
    return shown;
}

class PackageFaultsRunTest : public DesktopRunTest {
protected:
    PackageFaultsRunTest() : token_(accounts_.sign_in_elsewhere(kEmail)) {
        accounts_.set_nickname(kEmail, kNickname);
        registry_.publish("ann", "greeter", alias_version("1.0.0", "hello", "greets the room"));
        registry_.publish("ann", "waver", alias_version("1.0.0", "wave", "waves to the room"));
        registry_.publish("ann", "helper", {.version = "1.0.0"});
        registry_.add({.owner = "ann", .name = "everything", .description = "Does it all"});
        registry_.publish("ann", "everything",
                          {.version = "1.0.0",
                           .manifest_extra = kGreedyManifest,
                           .required_packages = {"tarvex://ann/helper@^1"}});
        // The search answers 503 while `failing_search_` is set, as a registry in trouble does.
        server_.route("GET", "/packages/search",
                      [this, registry = server_.fallback_for("/packages")](
                          const tarvex_testing::RecordedRequest& request) {
                          if (failing_search_) return tarvex_testing::HttpReply{.status = 503};
                          return registry(request);
                      });
    }

    // The home as an earlier run left it: signed in.
    void prepare() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token_,
                              {.email = kEmail, .nickname = kNickname, .email_verified = true}));
        // The window's requests give up on a registry gone silent after a few seconds, not
        // the minute a slow line is allowed, so the run waits that out twice a theme quickly.
        auto settings = tarvex_records::settings::settings_load(home_);
        settings.cloud_stall_seconds = static_cast<std::uint32_t>(kWindowStall.count());
        ASSERT_THAT(tarvex_records::settings::settings_save(home_, settings), IsOk());
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    }

    // The lock each run starts from: the greeter alone, whatever the run before installed.
    void install_greeter_only() const {
        ASSERT_THAT(script_packages::package_lock_save(
                        home_, kServer,
                        {{.specifier = kGreeter, .consented_permissions = alias_consent()}}),
                    IsOk());
    }

    // Pictures `window` at each size in turn, after `check` there.
    void at_each_size(GuiDriver& gui, QWidget& window, std::string_view theme,
                      std::string_view what, const std::function<void()>& check = {}) const {
        picture_at_each_size(gui, window, kSizes, pictures_, theme, what, [&](QSize) {
            if (check) check();
        });
    }

    // Discover's search for `query` over every package.
    static void search(GuiDriver& gui, const char* query) {
        press_button(gui, "automations-toolbar-discover");
        press_button(gui, "automations-discover-scope-all");
        ASSERT_NO_FATAL_FAILURE(fill(gui, "automations-discover-search", query));
        press_button(gui, "automations-discover-run");
    }

    // The consent of ann/`name`, from Discover.
    static void open_consent(GuiDriver& gui, const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(search(gui, name.c_str()));
        const std::string card = "automations-package-card-ann-" + name + "-view";
        ASSERT_NE(gui.wait_for(card), nullptr) << "the search did not find " << name;
        press_button(gui, card.c_str());
        press_button(gui, "automations-discover-install");
        ASSERT_NE(gui.wait_for("automations-install-title"), nullptr) << "no consent dialog";
    }

    void script(GuiDriver& gui, const char* theme, tarvex_testing::MudServer& mud);

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string token_;
    std::atomic<bool> failing_search_ = false;
    const fs::path pictures_ = fs::path(TARVEX_ARTIFACTS_DIR) / "package_faults_run";
};

void PackageFaultsRunTest::script(GuiDriver& gui, const char* theme,
                                  tarvex_testing::MudServer& mud) {
    ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
    ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), kServer));
    QWidget* main_window = gui.windows().front();
    ASSERT_TRUE(type_until_received(gui, mud, "hello", "greets the room"))
        << "the installed package's alias does not answer";
    // One typed before the package had loaded may have reached the game; none may later.
    const std::size_t bare_at_start = times_received(mud, "hello");
    open_automations(gui);
    QWidget* title = gui.wait_for("automations-header-title");
    ASSERT_NE(title, nullptr) << "the automations window did not open";
    QWidget* window = title->window();

    // The overview counts the package's alias among what is active.
    // The alias reaches the window's copy of what the session runs a moment after it opens.
    QWidget* active = gui.wait_for("automations-overview-active");
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(gui.wait_until([&] { return std::ranges::count(texts_in(*active), "1") == 1; }))
        << "the alias is not counted: " << ::testing::PrintToString(texts_in(*active));
    at_each_size(gui, *window, theme, "01_overview");

    // A package that asks for a lot: each grant once, the settings it will ask for, and the
    // buttons in sight at either size.
    ASSERT_NO_FATAL_FAILURE(open_consent(gui, "everything"));
    at_each_size(gui, *window, theme, "02_consent_of_a_lot", [&] {
        for (const char* shown :
             {"a.example", "b.example:8443", "c.example", "/etc", "HOME", "TOKEN",
              "Broadcast events", "Listen for other packages", "This also installs:", "helper"}) {
            EXPECT_TRUE(gui.shows_text(shown)) << shown;
        }
        EXPECT_TRUE(whole_in_window(gui, "automations-install-enabled"))
            << "the install button is out of sight";
        EXPECT_TRUE(whole_in_window(gui, "automations-install-cancel"));
    });

    // Installed switched off: its settings asked for in boxes that show where to type, the
    // toast naming what came along, and its page saying it is switched off.
    press_button(gui, "automations-install-disabled");
    ASSERT_NE(gui.wait_for("automations-param-region"), nullptr) << "no settings dialog";
    at_each_size(gui, *window, theme, "03_settings_dialog");
    press_button(gui, "automations-settings-cancel");
    EXPECT_TRUE(gui.wait_until([&] {
        return gui.shows_text("Installed everything + helper (dependencies)");
    })) << "the toast does not name the package that came along";
    at_each_size(gui, *window, theme, "04_install_toast");
    press_button(gui, "automations-sidebar-package-tarvex://ann/everything");
    EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Switched off:"); }));
    at_each_size(gui, *window, theme, "05_switched_off_page");

    // A search the registry fails: its reason, and none of the results of the search before.
    ASSERT_NO_FATAL_FAILURE(search(gui, "waver"));
    if (gui.wait_for("automations-package-card-ann-waver-view") == nullptr) {
        EXPECT_THAT(gui.save_picture(*window, pictures_, std::string(theme) + "_no_waver_card"),
                    IsOk());
        FAIL() << "the search for waver shows no card";
    }
    failing_search_ = true;
    ASSERT_NO_FATAL_FAILURE(search(gui, "greet"));
    EXPECT_NE(gui.wait_for("automations-discover-error"), nullptr) << "the failure is not shown";
    at_each_size(gui, *window, theme, "06_failed_search", [&] {
        EXPECT_EQ(gui.find("automations-package-card-ann-waver-view"), nullptr)
            << "the results of the search before stay under the failed one";
    });
    failing_search_ = false;

    // An install the registry stops answering: it fails in words of its own, installs nothing,
    // and the package already running keeps answering meanwhile and after.
    ASSERT_NO_FATAL_FAILURE(open_consent(gui, "waver"));
    registry_.stop_answering();
    ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-install-enabled"));
    EXPECT_NE(gui.wait_for("automations-install-progress"), nullptr);
    at_each_size(gui, *window, theme, "07_install_waiting");
    EXPECT_TRUE(type_until_received(gui, mud, "hello", "greets the room"))
        << "the running package stopped answering during the install";
    QWidget* failed = gui.wait_for("automations-install-error", kRegistryGivesUp);
    ASSERT_NE(failed, nullptr) << "the install never said it failed";
    at_each_size(gui, *window, theme, "08_install_failed", [&] {
        EXPECT_TRUE(gui.shows_text("the package registry didn't answer"));
        EXPECT_FALSE(gui.shows_text("Installed and enabled"));
    });
    EXPECT_FALSE(lock_entry(home_, kServer, "tarvex://ann/waver")) << "the failed install wrote";
    EXPECT_TRUE(type_until_received(gui, mud, "hello", "greets the room"));
    EXPECT_EQ(times_received(mud, "hello"), bare_at_start)
        << "a hello reached the game past the alias";
    press_button(gui, "automations-install-cancel");

    // A Reload while the registry still hangs: the package answers throughout, from the copy
    // on this device, and the game never sees a bare hello.
    const auto reload_pressed = std::chrono::steady_clock::now();
    press_button(gui, "automations-toolbar-reload");
    EXPECT_TRUE(type_until_received(gui, mud, "hello", "greets the room"));
    const auto reloaded = [&] {
        const std::string text = session_text(gui);
        const std::size_t reloading = text.rfind("Reloading scripts");
        return reloading != std::string::npos &&
               text.find("Loaded 1 package: greeter@1.0.0.", reloading) != std::string::npos;
    };
    EXPECT_TRUE(gui.wait_until(reloaded, kRegistryGivesUp)) << "the reload never ended";
    const auto reload_took = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - reload_pressed);
    RecordProperty("reload_under_hung_registry_s", static_cast<int>(reload_took.count()));
    EXPECT_TRUE(type_until_received(gui, mud, "hello", "greets the room"));
    EXPECT_EQ(times_received(mud, "hello"), bare_at_start)
        << "a hello reached the game past the alias";
    at_each_size(gui, *main_window, theme, "09_session_after_reload");
    registry_.stop_answering(false);
    close_main_window(gui);
}

TEST_F(PackageFaultsRunTest, AnInstallTheRegistryFailsLeavesTheRunningPackageAnswering) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare());
    for (const char* theme : kThemes) {
        SCOPED_TRACE(theme);
        ASSERT_NO_FATAL_FAILURE(use_theme(home_, theme));
        ASSERT_NO_FATAL_FAILURE(install_greeter_only());
        boost::asio::io_context io;
        tarvex_testing::MudServer mud(io);
        ASSERT_TRUE(write_test_realm(home_, mud.port()));
        expect_clean_end(run_driven_gui(
                             &io, [&](GuiDriver& gui) { script(gui, theme, mud); }, kRunLimit),
                         kJoinDeadline);
    }
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e::package_faults_run
