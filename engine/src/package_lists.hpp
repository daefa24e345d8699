#pragma once

#include "automations/isolate_token.hpp"
#include "module_loader/package_specifier.hpp"
#include "package_provider/package_provider.hpp"
#include "package_state/version_rules.hpp"
#include "script_packages/package_parameters.hpp"
#include "script_packages/permissions.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_engine {

/// A package provider's update notice: the package moved from `previous` to `current`.
struct PackageUpdateNotice {
    std::string specifier;
    std::string previous;
    std::string current;
};

/// A package loaded at several versions at once.
struct PackageCoexistenceNotice {
    std::string key;
    std::string label;
    std::vector<std::string> versions;
};

/// What the engine build reads of a session's package provider state besides the provider
/// operations: its lists, its notices and the resolution of a package set. Runtime thread only.
class PackageLists {
public:
    virtual ~PackageLists() = default;

    /// Each package specifier with the package's parameters, in the provider's order.
    [[nodiscard]] virtual std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
    package_params() const = 0;
    /// The resolved packages with the minimum client version texts they declare.
    [[nodiscard]] virtual std::vector<std::pair<std::string, std::string>>
    min_client_versions() const = 0;
    /// The update notices since the last call, leaving none.
    [[nodiscard]] virtual std::vector<PackageUpdateNotice> take_update_notices() = 0;
    /// The coexistence notices since the last call, leaving none.
    [[nodiscard]] virtual std::vector<PackageCoexistenceNotice> take_coexistence_notices() = 0;
    /// Whether `package` is one of the server's local packages.
    [[nodiscard]] virtual bool
    is_local_package(const tarvex_script::module_loader::PackageRef& package) const = 0;
    /// Resolves `specifiers`, each at its pinned version or the latest, and keeps the results.
    [[nodiscard]] virtual boost::asio::awaitable<void>
    resolve_package_set(std::vector<std::string> specifiers,
                        std::map<std::string, std::string> pinned) = 0;
    /// The version of the sandboxed package `specifier` to load within `consent`, or why none
    /// may load.
    [[nodiscard]] virtual boost::asio::awaitable<
        std::expected<std::string, package_state::VersionSelectionError>>
    select_package_version(std::string specifier,
                           tarvex_records::script_packages::PackagePermissions consent) = 0;
};

/// The provider of one isolate and, when it is the session's package provider state, its lists.
struct IsolatePackages {
    std::shared_ptr<tarvex_script::package_provider::PackageProvider> provider;
    std::shared_ptr<PackageLists> lists{};
};

/// Makes the packages of one isolate: the main one (no package), or the sandboxed package's.
using PackageProviderFactory = std::function<IsolatePackages(
    const std::optional<tarvex_script::module_loader::PackageRef>& package)>;

} // namespace tarvex_engine
