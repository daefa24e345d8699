#include "cloud_api/cloud_api_client.hpp"
#include "package_registry/package_registry.hpp"
#include "packages/client/package_api_client.hpp"
#include "program_engine.hpp"
#include "sessions/session_stream_fixture.hpp"
#include "testing/fake_credential_store.hpp"
#include "typescript/tooling.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/window_driver.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

// An install from the window beside a live session of the same server, against the registry
// stand-in on loopback: what the session runs before the install must run after it, whatever
// the registry does meanwhile.

namespace tarvex_ui::windows::automations {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::services::RegistryVersion;

// A package whose alias `command` sends `line`.
RegistryVersion alias_package(std::string_view command, std::string_view line) {
    return {.version = "1.0.0",
            .modules = {{"index.js", fmt::format(R"js(
import {{ createAlias, send }} from "tarvex:core";
createAlias("^{}$", () => {{ send("{}"); }}, {{ name: "{}" }});
)js",
                                                 command, line, command)}},
            .manifest_extra = R"(,"permissions":{"tarvex":{"automations":["aliases"],)"
                              R"("session":["send"]}})"};
}

class InstallBesideASessionTest : public sessions::testing_support::SessionStreamFixture {
protected:
    InstallBesideASessionTest() {
        // As at the program's start: package modules are read through the tooling.
        auto tooling = tarvex_jsrt::typescript::Tooling::start({.cache_folder = tooling_.path()});
        EXPECT_TRUE(tooling.has_value());
        if (tooling) tarvex_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));
        // The sessions' client gives up on a silent registry as the program's does, only sooner.
        auto packages = tarvex_cloud::packages::client::package_api_client_new(
            registry_server_.url(""), tarvex_cloud::cloud_api::CredentialSlot{});
        packages.http = tarvex_cloud::cloud_api::build_http_client({.stall_timeout = 1s});
        tarvex_engine::set_program_package_client(
            std::make_shared<const tarvex_cloud::packages::client::PackageApiClient>(
                std::move(packages)));
        registry_.publish("ann", "greeter", alias_package("hello", "greets the room"));
        registry_.publish("ann", "waver", alias_package("wave", "waves to the room"));
        // A registry that reads and never answers fails the window's calls after a second.
        auto client = tarvex_cloud::cloud_api::cloud_api_client_new(
            registry_server_.url(""), tarvex_cloud::cloud_api::CredentialSlot{std::nullopt});
        client.http = tarvex_cloud::cloud_api::build_http_client({.stall_timeout = 1s});
        window_ = make_state(
            {.id = {},
             .server_name = "ice",
             .session = 0,
             .home = home_.path(),
             .cloud = {.client = std::make_shared<const tarvex_cloud::cloud_api::CloudApiClient>(
                           std::move(client)),
                       .account = {}},
             .server_host = std::nullopt,
             .advanced_scripting = false,
             .credentials = std::make_shared<tarvex_testing::FakeCredentialStore>()});
    }
    ~InstallBesideASessionTest() override {
        (void)close();
        tarvex_engine::set_program_package_client(nullptr);
        tarvex_engine::set_program_tooling(nullptr);
    }

    // "Install & enable" in the open consent, then what the window asks of the application.
    void confirm() {
        for (const Request& request : testing::drive(window_, Install{InstallWithConsent{true}})) {
            if (std::holds_alternative<request::ReloadSessions>(request))
                apply(sessions::record_message::Reload{});
        }
    }
    void open_consent(std::string owner, std::string name) {
        (void)testing::drive(window_,
                             Install{InstallCloudPackage{std::move(owner), std::move(name)}});
        ASSERT_TRUE(window_.install.consent);
    }

    // Waits for the session's summary of a build.
    bool loaded(const std::string& summary) {
        return run_until([&] { return std::ranges::count(main_rows(), summary) > 0; });
    }

    // Types `command` and waits for the game to receive `line`, as the alias sends it.
    bool sends(const std::string& command, const std::string& line) {
        const auto before = std::ranges::count(server_.lines(), line);
        type(command);
        return run_until([&] { return std::ranges::count(server_.lines(), line) > before; });
    }

    tarvex_testing::TempDir tooling_;
    tarvex_testing::HttpServer registry_server_;
    tarvex_testing::services::PackageRegistry registry_{registry_server_};
    State window_;
};

TEST_F(InstallBesideASessionTest,
       AnInstallTheRegistryStopsAnsweringLeavesTheRunningPackagesRunning) {
    open_consent("ann", "greeter");
    confirm();
    open(sessions::SessionStart::Connect);
    ASSERT_TRUE(run_until([&] { return record().data.connected && server_.has_client(); }));
    ASSERT_TRUE(loaded("Loaded 1 package: greeter@1.0.0."))
        << ::testing::PrintToString(main_rows());
    ASSERT_TRUE(sends("hello", "greets the room")) << ::testing::PrintToString(main_rows());

    open_consent("ann", "waver");
    registry_.stop_answering();
    confirm();
    EXPECT_EQ(window_.install.consent_error,
              "Couldn't install waver: the package registry didn't answer. Nothing was installed "
              "\u2014 try again in a moment.");
    EXPECT_NE(window_.status.text, "Installed and enabled waver.");
    // Typed at once, as a player would: the alias still takes it; the game never sees "hello".
    ASSERT_TRUE(sends("hello", "greets the room")) << ::testing::PrintToString(server_.lines());
    EXPECT_EQ(std::ranges::count(server_.lines(), "hello"), 0);
    EXPECT_EQ(std::ranges::count(server_.lines(), "greets the room"), 2);

    // Once it answers again the same install goes through, and both run.
    registry_.stop_answering(false);
    confirm();
    EXPECT_EQ(window_.status.text, "Installed and enabled waver.");
    ASSERT_TRUE(loaded("Loaded 2 packages: greeter@1.0.0, waver@1.0.0."))
        << ::testing::PrintToString(main_rows());
    EXPECT_TRUE(sends("wave", "waves to the room"));
    EXPECT_TRUE(sends("hello", "greets the room"));
}

// A Reload the registry does not answer: the application asks the registry first, while the
// session still runs its packages, and the load that follows takes the device's copies at once.
TEST_F(InstallBesideASessionTest, AReloadWhileTheRegistryHangsKeepsThePackagesAnswering) {
    open_consent("ann", "greeter");
    confirm();
    open(sessions::SessionStart::Connect);
    ASSERT_TRUE(run_until([&] { return record().data.connected && server_.has_client(); }));
    ASSERT_TRUE(loaded("Loaded 1 package: greeter@1.0.0."));

    registry_.stop_answering();
    auto asked = std::async(std::launch::async, [home = home_.path()] {
        tarvex_engine::ask_package_registry(home, "ice");
    });
    EXPECT_TRUE(sends("hello", "greets the room"))
        << "the package stopped while the registry was asked";
    asked.get();
    const auto resolves = [&] {
        return std::ranges::count_if(registry_server_.requests(), [](const auto& request) {
            return request.path.starts_with("/packages/resolve");
        });
    };
    const auto asked_before = resolves();
    apply(sessions::record_message::Reload{});
    ASSERT_TRUE(run_until([&] {
        return std::ranges::count(main_rows(), "Loaded 1 package: greeter@1.0.0.") == 2;
    })) << ::testing::PrintToString(main_rows());
    EXPECT_EQ(resolves(), asked_before) << "the load waited for the registry again";
    EXPECT_TRUE(sends("hello", "greets the room"));
    EXPECT_EQ(std::ranges::count(server_.lines(), "hello"), 0);
}

} // namespace
} // namespace tarvex_ui::windows::automations
