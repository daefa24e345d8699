#pragma once

#include "borrow_cell.hpp"
#include "package_provider/package_provider.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/resolved_package.hpp"
#include "semver/version.hpp"
#include "version_rules.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The package provider of one script isolate: it resolves the server's installed packages
// against the cloud package registry, checks and caches what it downloads, and answers the
// module loader's questions about which packages and versions make up the session. Used on
// the session's runtime thread only; every mutable field sits in a cell of its own that no
// operation holds across a suspension point.

namespace tarvex_engine::package_state {

using tarvex_records::script_packages::LockedPackage;
using tarvex_records::script_packages::PackageError;
using tarvex_records::script_packages::PackageManifest;
using tarvex_script::module_loader::PackageReferrer;
using tarvex_script::package_provider::PackageFuture;
using tarvex_script::package_provider::PackageResult;
using tarvex_script::package_provider::ProvidedPackage;
using tarvex_script::package_provider::SharedPackage;

/// (owner, name, version).
using VersionKey = std::tuple<std::string, std::string, std::string>;

/// Whose sign-in a resolve carries: the user's for the packages the user installs, nobody's for
/// a package's own imports, which would otherwise reach packages only the user may read.
enum class ResolveAs { User, Nobody };

using ResolveAnswer =
    tarvex_cloud::cloud_api::CloudResult<tarvex_records::script_packages::ResolvedPackageWire>;

/// What a package version's registry answer resolved one dependency to.
struct DependencyPin {
    std::string version;
    /// The dependency's range was one exact version.
    bool exact = false;
};

/// An installed package that moved to a new version in this session.
struct UpdateNotice {
    std::string specifier;
    std::string previous;
    std::string version;
    bool operator==(const UpdateNotice&) const = default;
};

/// The session's in-memory package lock, shared by every provider state of the session.
using SharedLockEntries = std::shared_ptr<BorrowCell<std::vector<LockedPackage>>>;

/// What a provider state is built from.
struct ProviderSetup {
    tarvex_cloud::packages::client::PackageApiClient api_client;
    /// The home folder: the servers' lock files, local packages and parameter values.
    std::filesystem::path home;
    /// The package cache; none: nothing is cached or read back.
    std::optional<std::filesystem::path> cache_root = {};
    /// An owner that counts as local besides "local".
    std::optional<std::string> local_owner = {};
    std::shared_ptr<const std::string> server_name;
    SharedLockEntries package_lock;
    /// Whether a secret parameter has a stored value.
    tarvex_records::script_packages::PackageSecretLookup has_secret;
    /// This program's version, for the packages' minimum versions.
    tarvex_platform::semver::Version program_version;
};

class PackageProviderState final : public tarvex_script::package_provider::PackageProvider {
public:
    explicit PackageProviderState(ProviderSetup setup);

    PackageFuture resolve_package(PackageRef package,
                                  std::optional<PackageReferrer> requester) override;
    SharedPackage package_at_version(const PackageRef& package,
                                     std::string_view version) const override;
    SharedPackage provided_package(const PackageRef& package) const override;
    tarvex_records::script_packages::PackagePermissions package_set_permissions() const override;
    std::vector<PackageRef> provided_package_refs() const override;
    PackageFuture resolve_package_unrecorded(PackageRef package) override;
    void set_home_instances(std::vector<PackageRef> packages) override;
    bool is_home_instance(const PackageRef& package) const override;
    void record_package_code_import(const PackageRef& package) override;
    std::vector<PackageRef> package_code_imports() const override;
    void record_local_code_import(const PackageRef& package) override;
    std::vector<PackageRef> local_code_imports() const override;

    /// The package at `version` as the package cache holds it, every blob's digest checked;
    /// none when anything of it is missing or does not match.
    [[nodiscard]] SharedPackage load_cached_package(const PackageRef& package,
                                                    std::string_view version);
    /// Notes what `version` of `package` resolved its dependencies to.
    void record_dependency_requirements(
        const PackageRef& package, std::string_view version,
        const std::vector<tarvex_records::script_packages::ResolvedDependency>& dependencies);
    /// Whether `package` is in the server's local packages folder under a local owner.
    [[nodiscard]] bool is_local_package(const PackageRef& package) const;
    /// Why a package with `manifest` may not load in this program, or none.
    [[nodiscard]] std::optional<std::string>
    check_min_client_version(std::string_view package_name, const PackageManifest& manifest) const;

    /// Records a version provided for a direct install, in memory and in the lock file.
    void persist_package_lock(const std::string& specifier, const std::string& version,
                              const std::string& integrity);

    /// Resolves the roots `specifiers` and their dependencies against the registry and replaces
    /// the package set's results. `requested` (specifier → version) fixes roots' versions.
    boost::asio::awaitable<void>
    resolve_package_set(std::vector<std::string> specifiers,
                        std::map<std::string, std::string> requested = {});

    /// The version of the sandboxed package `specifier` to load: its pinned version, or the
    /// newest published one whose whole dependency closure stays within `consent` and accepts
    /// this program; the last resolved version when the registry is out of reach. Reads only.
    boost::asio::awaitable<std::expected<std::string, VersionSelectionError>>
    select_package_version(std::string specifier,
                           tarvex_records::script_packages::PackagePermissions consent);

    /// The registry's answer for owner/name at `version` (none: the latest), asked once in the
    /// life of this state, which is one load of the packages: the version selection, the
    /// package set and the fetch share the answers, a failure included. An answer is also
    /// kept under the version it resolved to.
    boost::asio::awaitable<ResolveAnswer> resolve_once(std::string owner, std::string name,
                                                       std::optional<std::string> version,
                                                       ResolveAs as);

    /// Takes the coexisting packages out, for the session's warning.
    [[nodiscard]] std::vector<CoexistingPackage> take_coexisting_versions();
    [[nodiscard]] std::map<PackageRef, std::string> requested_versions() const;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> min_client_versions() const;
    [[nodiscard]] std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
    package_params() const;
    [[nodiscard]] std::vector<UpdateNotice> update_notices() const;
    /// Takes the update notices out, for the session's lines.
    [[nodiscard]] std::vector<UpdateNotice> take_update_notices();
    [[nodiscard]] std::optional<CompatibleVersionTable> compatible_versions() const;
    [[nodiscard]] const tarvex_cloud::packages::client::PackageApiClient& api_client() const {
        return setup_.api_client;
    }

private:
    struct Inflight;
    using InflightKey = std::tuple<PackageRef, std::optional<VersionKey>, bool>;

    PackageFuture shared_resolve(PackageRef package, std::optional<PackageReferrer> requester,
                                 bool record);
    PackageFuture resolve_and_fetch(PackageRef package, std::optional<PackageReferrer> requester,
                                    bool record);
    // Whether a load of owner/name has a version to take when the registry does not answer:
    // the one asked for, or the lock's last resolved one.
    bool has_known_version(const std::string& owner, const std::string& name,
                           const std::optional<std::string>& version) const;
    // Keeps `provided` and, for a direct install, selects its version.
    void keep(const SharedPackage& provided, bool record, bool direct);
    std::optional<std::string> blob_text(const std::string& content_hash) const;

    ProviderSetup setup_;
    BorrowCell<std::vector<UpdateNotice>> update_notices_;
    BorrowCell<std::map<VersionKey, SharedPackage>> provided_by_version_;
    BorrowCell<std::map<PackageRef, std::string>> selected_versions_;
    BorrowCell<std::map<VersionKey, std::map<PackageRef, DependencyPin>>> dependency_requirements_;
    BorrowCell<std::optional<CompatibleVersionTable>> compatible_versions_;
    BorrowCell<std::map<PackageRef, std::string>> requested_versions_;
    BorrowCell<std::vector<CoexistingPackage>> coexisting_versions_;
    BorrowCell<std::vector<
        std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>>
        package_params_;
    BorrowCell<std::vector<std::pair<std::string, std::string>>> min_client_versions_;
    BorrowCell<tarvex_records::script_packages::PackagePermissions> package_set_permissions_;
    BorrowCell<tarvex_script::package_provider::HomeInstances> home_instances_;
    BorrowCell<std::vector<PackageRef>> package_code_imports_;
    BorrowCell<std::vector<PackageRef>> local_code_imports_;
    BorrowCell<std::map<InflightKey, std::shared_ptr<Inflight>>> inflight_;
    using ResolveKey = std::tuple<std::string, std::string, std::optional<std::string>, ResolveAs>;
    BorrowCell<std::map<ResolveKey, ResolveAnswer>> resolve_answers_;
};

} // namespace tarvex_engine::package_state
