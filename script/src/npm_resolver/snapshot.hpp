#pragma once

#include "error/error.hpp"
#include "npm_resolver/registry.hpp"

#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_script::npm_resolver {

/// The machine as npm names it in a package's "os" and "cpu" lists: the real one.
struct NpmSystemInfo {
    std::string os;  ///< "linux"
    std::string cpu; ///< "x64", "arm64", ... (Node's names), else the kernel's machine name
};

/// A package name with the version requirement an import or a dependency wrote.
struct NpmPackageReq {
    std::string name;
    /// "*" when none was written.
    std::string requirement = "*";
    /// The bare name for "*", else "name@requirement".
    [[nodiscard]] std::string text() const;
};

/// One resolved package version.
struct NpmPackage {
    std::string name;
    std::string version;
    std::vector<std::string> os;
    std::vector<std::string> cpu;
    std::optional<NpmDist> dist;
    /// Dependency name to the key ("name@version") of the package it resolved to.
    std::map<std::string, std::string> dependencies;
    std::set<std::string> optional_dependencies;

    /// "name@version".
    [[nodiscard]] std::string key() const { return name + "@" + version; }
};

/// What a runtime resolved so far: requirements of its imports, each with the package it
/// resolved to, and every package reachable from them. A plain value: copies are independent.
struct NpmSnapshot {
    /// Requirement text to package key.
    std::map<std::string, std::string> roots;
    std::map<std::string, NpmPackage> packages;

    [[nodiscard]] const NpmPackage* find(std::string_view key) const;
    /// The package `requirement` resolved to, if it was added.
    [[nodiscard]] const NpmPackage* root(const NpmPackageReq& requirement) const;
};

/// Adds `requirement` and everything it depends on to `snapshot`, choosing for each name the
/// highest version that satisfies its requirement, preferring a version the snapshot already
/// holds. Registry documents of the names met are fetched concurrently. A document from the
/// cache that cannot meet a requirement is asked for again once. Fails with the texts of the
/// resolution ("Could not find npm package 'x' matching 'r'." and its kin, "Error in x@v
/// parsing version requirement for dependency \"d\": \"r\"") or of the registry.
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<NpmSnapshot>>
add_requirement(NpmSnapshot snapshot, std::shared_ptr<RegistryInfoProvider> registry,
                NpmPackageReq requirement);

/// Whether a package's "os" or "cpu" list admits `value`: an empty list admits everything, a
/// "!value" entry refuses it, and a list with plain entries admits only those.
[[nodiscard]] bool system_list_admits(const std::vector<std::string>& list, std::string_view value);

/// The packages this machine needs, breadth first from the roots (or from `root` alone, a
/// package key): an optional dependency whose lists refuse `system` is left out, and so is what
/// only it reaches.
[[nodiscard]] std::vector<NpmPackage>
packages_for_system(const NpmSnapshot& snapshot, const NpmSystemInfo& system,
                    std::optional<std::string_view> root = std::nullopt);

} // namespace tarvex_script::npm_resolver
