#include "models/package_lock.hpp"
#include "packages/package_api_client.hpp"
#include "session/runtime/script_engine/engine.hpp"
#include "session/runtime/script_engine/engine_harness.hpp"
#include "session/runtime/script_engine/package_provider/fake_registry.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

// The engine over the session's real package provider states, against a registry on
// loopback: versions chosen within the consent, the lock and the cache, the notices.

namespace tarvex_core::session::runtime::script_engine {
namespace {

using package_provider::testing::FakeRegistry;
using package_provider::testing::FakeVersion;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::EngineHarness;
using testing_support::write_file;

constexpr std::string_view kServer = "ice";
// Nothing listens here: the registry is out of reach.
constexpr std::string_view kOffline = "http://127.0.0.1:1";

const std::string kNeedsMore =
    "[package] boxed not loaded \u2014 the available versions need more permissions than you've "
    "granted. Open Automations to review and grant the update.";

// Package code that reports, as an uncaught error, that it ran and whose storage it sees.
std::string reporting_code(std::string_view label) {
    return fmt::format("setTimeout(() => {{ throw new Error('{} ran, storage ' + "
                       "localStorage.getItem('who')); }}, 0);\n",
                       label);
}

FakeVersion version_needing(std::string version, std::string_view host, std::string code) {
    return {.version = std::move(version),
            .modules = {{"index.js", std::move(code)}},
            .manifest_extra = fmt::format(R"(,"permissions":{{"net":["{}"]}})", host)};
}

models::PackagePermissions net(std::string host) { return {.net = {std::move(host)}}; }

class PackageEngineTest : public EngineHarness {
protected:
    PackageEngineTest() {
        write_file(server_folder() / "modules" / "main.js", "localStorage.setItem('who', 'main');");
    }

    void save_lock(const std::vector<models::LockedPackage>& entries) {
        ASSERT_TRUE(models::package_lock_save(home_.path(), kServer, entries));
    }

    [[nodiscard]] std::vector<models::LockedPackage> lock() const {
        auto loaded = models::package_lock_load(home_.path(), kServer);
        return loaded ? loaded->packages : std::vector<models::LockedPackage>{};
    }

    // Builds the session's engine against the registry at `base_url`, the echoes of earlier
    // builds cleared.
    void build_against(std::string_view base_url) {
        std::ignore = state_->output.take_pending();
        errors_.clear();
        engine_.reset();
        auto client = tarvex_cloud::packages::make_package_api_client(
            base_url, "1.0.0", tarvex_cloud::backends::CredentialSlot{},
            tarvex_cloud::backends::UpgradeNoticeCell{});
        ASSERT_TRUE(client);
        EngineConfig with_registry = config();
        with_registry.package_client =
            std::make_shared<const tarvex_cloud::packages::PackageApiClient>(std::move(*client));
        build(std::move(with_registry));
    }

    [[nodiscard]] bool reported(std::string_view text) const {
        return std::ranges::any_of(errors_, [&](const std::string& error) {
            return error.find(text) != std::string::npos;
        });
    }

    [[nodiscard]] std::string shown() const {
        return fmt::format("echoed:\n{}\nerrors:\n{}", fmt::join(echoed(), "\n"),
                           fmt::join(errors_, "\n"));
    }

    FakeRegistry registry_;
};

// A cloud package is chosen at its newest version within the consent, fetched, locked and run
// in its own isolate; the trusted ones run in the main isolate; both providers' notices show.
TEST_F(PackageEngineTest, PackagesLoadThroughTheProviderAndTheirNoticesShow) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    registry_.publish("bob", "boxed", version_needing("2.0.0", "b.example", reporting_code("new")));
    registry_.publish("ann", "tools",
                      {.version = "1.0.0",
                       .modules = {{"index.js", reporting_code("tools")}},
                       .dependencies = {{"ann", "lib", "^1.0", "1.4.0"}}});
    for (const char* version : {"1.1.0", "1.4.0"})
        registry_.publish("ann", "lib", {.version = version});
    save_lock({{.specifier = "tarvex://bob/boxed",
                .last_resolved_version = "0.9.0",
                .consented_permissions = net("a.example")},
               {.specifier = "tarvex://ann/tools", .trusted = true},
               {.specifier = "tarvex://ann/lib",
                .mode = models::PinnedVersion{"1.1.0"},
                .trusted = true}});

    build_against(registry_.base_url());
    ASSERT_TRUE(poll_until([&] { return reported("boxed ran") && reported("tools ran"); }))
        << shown();
    EXPECT_TRUE(reported("boxed ran, storage null")) << shown();
    EXPECT_TRUE(reported("tools ran, storage main")) << shown();
    const std::vector<std::string> lines = echoed();
    EXPECT_THAT(lines, Contains("Loaded 3 packages: tools@1.0.0, lib@1.1.0, boxed@1.0.0."));
    EXPECT_THAT(lines, Contains("[package] boxed updated 0.9.0 \u2192 1.0.0"));
    EXPECT_THAT(lines, Contains("[package] warning: lib loaded at 2 coexisting versions (1.1.0, "
                                "1.4.0) \u2014 side effects may collide; consider forking or "
                                "pinning"));
    const auto entries = lock();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].last_resolved_version, "1.0.0");
    EXPECT_EQ(entries[0].consented_permissions, net("a.example"));
    EXPECT_EQ(entries[1].last_resolved_version, "1.0.0");

    // A rebuild reports nothing that happened before it.
    build_against(registry_.base_url());
    EXPECT_THAT(echoed(), Not(Contains(HasSubstr("updated"))));
}

// No version within the consent: left out with the line that sends the user to the consent,
// whether the registry's versions say so or, offline, the cached copy it would run from.
TEST_F(PackageEngineTest, APackageAskingForMoreThanTheConsentStaysOut) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("a.example")}});
    build_against(registry_.base_url());
    ASSERT_THAT(echoed(), Contains("Loaded 1 package: boxed@1.0.0.")) << shown();

    // The user takes the network grant back.
    auto entries = lock();
    ASSERT_EQ(entries.size(), 1U);
    entries[0].consented_permissions = models::PackagePermissions{};
    save_lock(entries);
    for (const std::string_view base_url : {registry_.base_url(), std::string(kOffline)}) {
        SCOPED_TRACE(base_url);
        build_against(base_url);
        EXPECT_THAT(echoed(), Contains(kNeedsMore)) << shown();
        EXPECT_THAT(echoed(), Not(Contains(HasSubstr("Loaded 1 package"))));
        EXPECT_FALSE(
            poll_until([&] { return reported("boxed ran"); }, std::chrono::milliseconds(300)));
    }
}

// With the registry out of reach, the packages load the versions the lock last resolved from
// the package cache, in their isolates as before.
TEST_F(PackageEngineTest, AnOfflineStartLoadsThePackagesFromTheCache) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    registry_.publish("ann", "tools",
                      {.version = "1.0.0", .modules = {{"index.js", reporting_code("tools")}}});
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("a.example")},
               {.specifier = "tarvex://ann/tools", .trusted = true}});
    build_against(registry_.base_url());
    ASSERT_THAT(echoed(), Contains("Loaded 2 packages: tools@1.0.0, boxed@1.0.0.")) << shown();
    const auto online_lock = lock();

    build_against(kOffline);
    EXPECT_THAT(echoed(), Contains("Loaded 2 packages: tools@1.0.0, boxed@1.0.0.")) << shown();
    ASSERT_TRUE(poll_until([&] { return reported("boxed ran") && reported("tools ran"); }))
        << shown();
    EXPECT_TRUE(reported("boxed ran, storage null"));
    EXPECT_EQ(lock(), online_lock);

    // A package that was never resolved has nothing to start from.
    save_lock({{.specifier = "tarvex://bob/never", .consented_permissions = {}}});
    build_against(kOffline);
    EXPECT_THAT(echoed(),
                Contains("[package] never not loaded \u2014 no version of it could be found (it "
                         "may have been deleted or unpublished, or the cloud is unreachable). Open "
                         "Automations to remove or reinstall it."))
        << shown();
}

// A grant entry no sandbox can check keeps the package out, whether the registry's manifest
// asks for it (read for the consent) or the consent itself holds it (read at load).
TEST_F(PackageEngineTest, AGrantEntryNoSandboxCanCheckKeepsThePackageOut) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "10.0.0.0/8", reporting_code("boxed")));
    registry_.publish("bob", "plain",
                      version_needing("1.0.0", "a.example", reporting_code("plain")));
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("10.0.0.0/8")},
               {.specifier = "tarvex://bob/plain",
                .consented_permissions = models::PackagePermissions{.net = {"a.example", "*"}}}});
    build_against(registry_.base_url());
    EXPECT_THAT(echoed(), Contains("[package] boxed not loaded \u2014 invalid permission entry in "
                                   "net: 10.0.0.0/8."))
        << shown();
    EXPECT_THAT(echoed(), Contains("[package] plain not loaded \u2014 invalid permission entry in "
                                   "net: *."))
        << shown();
    EXPECT_FALSE(poll_until([&] { return reported("ran"); }, std::chrono::milliseconds(300)));

    // With a sound consent the same package loads and runs, without "send".
    save_lock({{.specifier = "tarvex://bob/plain", .consented_permissions = net("a.example")}});
    build_against(registry_.base_url());
    ASSERT_TRUE(poll_until([&] { return reported("plain ran"); })) << shown();
    const models::IsolateId plain{
        models::IsolateId::Package{SharedText("bob"), SharedText("plain"), SharedText("1.0.0")}};
    EXPECT_EQ(engine_->send_refusal(plain),
              "tarvex: this package did not request the 'send' capability");
    EXPECT_EQ(engine_->send_refusal(models::IsolateId{}), std::nullopt);
}

} // namespace
} // namespace tarvex_core::session::runtime::script_engine
