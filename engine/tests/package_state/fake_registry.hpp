/*
 * Puts a shared registry implementation on an HTTP server owned by the test and builds providers
 * that talk to it. Publishing, tampering and failure switches are passed on to the registry, while
 * the counts and the base URL come from the server. A test publishes packages, hands base_url() to
 * make_provider, runs the provider and then checks which requests arrived.
 */
#pragma once

#include "crypto/sha256.hpp"
#include "package_registry/package_registry.hpp"
#include "package_state/package_provider_state.hpp"
#include "semver/version.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_engine::package_state::testing {

using FakeModule = tarvex_testing::services::RegistryModule;
using FakeDependency = tarvex_testing::services::RegistryDependency;
using FakeVersion = tarvex_testing::services::RegistryVersion;

/// The registry stand-in on a server of its own, with the counts the provider's tests check.
class FakeRegistry {
public:
    void publish(const std::string& owner, const std::string& name, FakeVersion version) {
        registry_.publish(owner, name, std::move(version));
    }
    /// Replaces what a module's URL serves, keeping the announced hash.
    void tamper(const std::string& owner, const std::string& name, const std::string& version,
                const std::string& subpath, std::string body) {
        registry_.tamper(owner, name, version, subpath, std::move(body));
    }
    void fail_version_lists() { registry_.fail_version_lists(); }
    void set_latency(std::chrono::milliseconds latency) { registry_.set_latency(latency); }
    /// Reads every later request and never answers, until called with false.
    void stop_answering(bool silent = true) { registry_.stop_answering(silent); }

    // Matches the start of the path over a copy of the recorded requests, whatever the answer was,
    // so a resolve that ended in 404 counts as well.
    [[nodiscard]] int count(std::string_view path_start) const {
        const auto requests = server_.requests();
        return static_cast<int>(std::ranges::count_if(
            requests, [&](const auto& r) { return r.path.starts_with(path_start); }));
    }
    [[nodiscard]] int resolves() const { return count("/packages/resolve"); }
    [[nodiscard]] int downloads() const { return count("/modules/"); }
    [[nodiscard]] std::vector<tarvex_testing::RecordedRequest> requests() const {
        return server_.requests();
    }
    [[nodiscard]] std::string base_url() const { return server_.url(""); }

private:
    tarvex_testing::HttpServer server_;
    // Has to be declared after server_: members are built in declaration order, and this one is
    // given the server while being built. It is also destroyed first, while the server still
    // exists.
    tarvex_testing::services::PackageRegistry registry_{server_};
};

// Also the folder below `home` that holds the server's local packages, so tests that write such
// packages build their path from it.
inline constexpr std::string_view kServer = "ExampleMud";

/// A provider over `registry` with a home of its own (lock, cache) in `home`, its requests
/// waiting as `transport` says (the program's transport when default).
inline std::shared_ptr<PackageProviderState>
make_provider(const std::string& base_url, const std::filesystem::path& home,
              SharedLockEntries lock = nullptr,
              tarvex_cloud::cloud_api::TransportOptions transport = {}) {
    auto client = tarvex_cloud::packages::client::package_api_client_new(
        base_url, tarvex_cloud::cloud_api::CredentialSlot{});
    // Default options leave the HTTP client that package_api_client_new set up; other options
    // replace it, which must happen before the client is moved into the setup.
    if (transport != tarvex_cloud::cloud_api::TransportOptions{})
        client.http = tarvex_cloud::cloud_api::build_http_client(transport);
    // Tests that pass their own lock keep a handle on the entries the provider works with; in that
    // case the lock file in `home` is not loaded.
    if (!lock) {
        lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>();
        if (auto loaded = tarvex_records::script_packages::package_lock_load(home, kServer)) {
            *lock->write() = loaded->packages;
        }
    }
    return std::make_shared<PackageProviderState>(
        ProviderSetup{.api_client = std::move(client),
                      .home = home,
                      .cache_root = home / "cache" / "packages",
                      .server_name = std::make_shared<const std::string>(kServer),
                      .package_lock = std::move(lock),
                      .has_secret = [](std::string_view, std::string_view) { return false; },
                      .program_version = *tarvex_platform::semver::parse("1.0.0")});
}

} // namespace tarvex_engine::package_state::testing
