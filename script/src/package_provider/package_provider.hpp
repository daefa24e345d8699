#pragma once

#include "error/error.hpp"
#include "module_loader/package_specifier.hpp"
#include "script_packages/package_manifest.hpp"
#include "script_packages/permissions.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_script::package_provider {

/// One script package at one version as the provider hands it out. Immutable once built and
/// shared: the provider, loads in flight and the session's module set hold it.
struct ProvidedPackage {
    std::string owner;
    std::string name;
    std::string version;
    tarvex_records::script_packages::PackageManifest manifest = {};
    /// "subpath=hash" of every module, sorted and joined with ";" for a registry package;
    /// "local" for a local package; the stored text for one read back from the package cache.
    std::string integrity = {};
    /// (module subpath, source text), in the order the provider obtained them.
    std::vector<std::pair<std::string, std::string>> modules = {};
};

using SharedPackage = std::shared_ptr<const ProvidedPackage>;
using PackageResult =
    tarvex_platform::Checked<SharedPackage, tarvex_records::script_packages::PackageError>;
/// A resolve in progress: started when first awaited, awaited once, on the session's runtime
/// thread. It owns its arguments; the provider must outlive it.
using PackageFuture = boost::asio::awaitable<PackageResult>;

/// The one door through which a session's runtime reaches its installed script packages. The
/// operations are declared in the order of the provider's table; lookups that miss yield null
/// and never fail; lists come back as copies. Used on the session's runtime thread only.
class PackageProvider {
public:
    virtual ~PackageProvider() = default;

    /// Resolves and fetches `package` for `requester` (the importing package at its exact
    /// version; none for a direct import), noting the chosen version in the provider and the
    /// package lock.
    [[nodiscard]] virtual PackageFuture
    resolve_package(module_loader::PackageRef package,
                    std::optional<module_loader::PackageReferrer> requester) = 0;

    /// The package fetched at exactly `version`, or null. Starts no fetch.
    [[nodiscard]] virtual SharedPackage package_at_version(const module_loader::PackageRef& package,
                                                           std::string_view version) const = 0;

    /// The package at the version last provided for a direct import, or null.
    [[nodiscard]] virtual SharedPackage
    provided_package(const module_loader::PackageRef& package) const = 0;

    /// The union of the resolved package set's permissions.
    [[nodiscard]] virtual tarvex_records::script_packages::PackagePermissions
    package_set_permissions() const = 0;

    /// Every package fetched at any version, once each, sorted by owner then name (bytes).
    [[nodiscard]] virtual std::vector<module_loader::PackageRef> provided_package_refs() const = 0;

    /// Resolves and fetches `package` without a requester and without noting anything: a
    /// consumer module reads a producer's declarations without making it a selected or locked
    /// package.
    [[nodiscard]] virtual PackageFuture
    resolve_package_unrecorded(module_loader::PackageRef package) = 0;

    /// Replaces the packages whose live instance runs in this isolate (see `HomeInstances`).
    virtual void set_home_instances(std::vector<module_loader::PackageRef> packages) = 0;

    /// Whether `package` lives in this isolate: true until a set is given, then ASCII
    /// case-insensitive membership.
    [[nodiscard]] virtual bool is_home_instance(const module_loader::PackageRef& package) const = 0;

    /// Notes that package code imported an installed package's code (kept once).
    virtual void record_package_code_import(const module_loader::PackageRef& package) = 0;

    /// The packages noted by `record_package_code_import`, in recording order.
    [[nodiscard]] virtual std::vector<module_loader::PackageRef> package_code_imports() const = 0;

    /// Notes that a user script or local module imported `package`'s code (kept once), so the
    /// session can warn about writes published in the package's name.
    virtual void record_local_code_import(const module_loader::PackageRef& package) = 0;

    /// The packages noted by `record_local_code_import`, in recording order.
    [[nodiscard]] virtual std::vector<module_loader::PackageRef> local_code_imports() const = 0;
};

/// Appends `package` to a code-import list unless an entry with the same owner and name (byte
/// for byte) is there already.
void record_code_import(std::vector<module_loader::PackageRef>& imports,
                        const module_loader::PackageRef& package);

/// The packages whose live, installed instance runs in one isolate. Until a set is given every
/// package counts as at home; once given, only its members do, owner and name compared in ASCII
/// lower case (an empty set holds nothing).
class HomeInstances {
public:
    /// Replaces the former set, present or not.
    void set(std::vector<module_loader::PackageRef> packages);
    [[nodiscard]] bool contains(const module_loader::PackageRef& package) const;

private:
    std::optional<std::vector<module_loader::PackageRef>> lowered_;
};

} // namespace tarvex_script::package_provider
