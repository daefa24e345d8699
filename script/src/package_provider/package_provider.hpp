#pragma once

#include "models/package_manifest.hpp"
#include "module_loader/package_specifier.hpp"

#include <memory>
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
    tarvex_core::models::PackageManifest manifest = {};
    /// The digest the provider verified ("local" for a local package).
    std::string integrity = {};
    /// (module subpath, source text), in the order the provider obtained them.
    std::vector<std::pair<std::string, std::string>> modules = {};
};

/// The one door through which a session's runtime reaches its installed script packages.
/// Used on the session's runtime thread only.
class PackageProvider {
public:
    virtual ~PackageProvider() = default;

    /// The package resolved and fetched for the session under `package`, or null when it is not
    /// resolved or not fetched. Changes nothing.
    [[nodiscard]] virtual std::shared_ptr<const ProvidedPackage>
    provided_package(const module_loader::PackageRef& package) const = 0;

    /// The package fetched for the session at exactly `version`, or null. Starts no fetch.
    [[nodiscard]] virtual std::shared_ptr<const ProvidedPackage>
    package_at_version(const module_loader::PackageRef& package,
                       std::string_view version) const = 0;

    /// Notes that a user script or local module imported `package`'s code (kept once), so the
    /// session can warn about writes published in the package's name.
    virtual void record_local_code_import(const module_loader::PackageRef& package) = 0;
};

} // namespace tarvex_script::package_provider
