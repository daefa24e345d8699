#pragma once

#include "package_lists.hpp"
#include "script_packages/package_params.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace tarvex_cloud::packages::client {
struct PackageApiClient;
}

namespace tarvex_engine {

namespace package_state {
class PackageProviderState;
}

/// The lists the engine build reads, over a session's package provider state.
class ProviderStateLists final : public PackageLists {
public:
    explicit ProviderStateLists(std::shared_ptr<package_state::PackageProviderState> state);

    std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
    package_params() const override;
    std::vector<std::pair<std::string, std::string>> min_client_versions() const override;
    std::vector<PackageUpdateNotice> take_update_notices() override;
    std::vector<PackageCoexistenceNotice> take_coexistence_notices() override;
    bool is_local_package(const tarvex_script::module_loader::PackageRef& package) const override;
    boost::asio::awaitable<void>
    resolve_package_set(std::vector<std::string> specifiers,
                        std::map<std::string, std::string> pinned) override;
    boost::asio::awaitable<std::expected<std::string, package_state::VersionSelectionError>>
    select_package_version(std::string specifier,
                           tarvex_records::script_packages::PackagePermissions consent) override;

private:
    std::shared_ptr<package_state::PackageProviderState> state_;
};

/// What a session's package provider states are made from: the registry client, the home
/// folder and server, and whether a secret parameter has a stored value.
struct PackageBackendSetup {
    std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> client;
    std::filesystem::path home;
    std::string server_name;
    tarvex_records::script_packages::PackageSecretLookup has_secret;
};

/// The provider factory of a session whose packages come from the cloud registry: one
/// package provider state per isolate, all over the package cache of the home folder, the
/// signed-in account's nickname as a local owner, and one cell of the server's lock entries
/// (read once, here; an unreadable lock file is logged and read as empty).
[[nodiscard]] PackageProviderFactory provider_state_factory(PackageBackendSetup setup);

} // namespace tarvex_engine
