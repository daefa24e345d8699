#pragma once

#include "package_provider/package_provider.hpp"
#include "script_packages/package_parameters.hpp"
#include "script_packages/permissions.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvex_script::script_runtime {

/// What the engine set-up later needs of a loaded package, copied out of the provider's record.
struct PackageDescription {
    std::string version;
    std::string integrity;
    std::vector<tarvex_records::script_packages::PackageParameter> params;
    std::vector<std::string> hosts;
    tarvex_records::script_packages::PackagePermissions permissions;
    bool operator==(const PackageDescription&) const = default;
};

/// One module or package specifier of a session's loaded module set.
struct ModuleSetEntry {
    std::string specifier;
    /// Only for a package specifier that parses and whose package the provider holds.
    std::optional<PackageDescription> package;
    bool is_package = false;
    bool operator==(const ModuleSetEntry&) const = default;
};

/// The module set a package provider loaded: module URLs (full text) and package specifiers.
struct ModuleSet {
    std::vector<std::string> module_specifiers;
    std::vector<std::string> package_specifiers;
};

/// One entry per module specifier, then one per package specifier, each group in its given
/// order. A package specifier that does not parse, or whose package `provider` (may be null)
/// does not hold, gets no description; its text is kept exactly as given. Never fails; the
/// entries own copies and keep no reference to the provider's records.
[[nodiscard]] std::vector<ModuleSetEntry>
build_module_set_entries(const package_provider::PackageProvider* provider, const ModuleSet& set);

} // namespace tarvex_script::script_runtime
