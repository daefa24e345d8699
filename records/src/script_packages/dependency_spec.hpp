#pragma once

#include "script_packages/resolved_package.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The package references manifests and locks write: "tarvex://owner/name", in a manifest's
// "dependencies" and "requires" optionally followed by a path and "@" and a range.

namespace tarvex_records::script_packages {

/// One entry of a manifest's "dependencies" or "requires": `tarvex://owner/name[/path][@range]`;
/// the path is not kept.
struct DependencySpec {
    std::string owner;
    std::string name;
    std::optional<std::string> range;
    bool operator==(const DependencySpec&) const = default;
};

/// Reads one dependency text: "tarvex://", then the reference, split from its range at the
/// last "@" (a text ending in "@" has no range and keeps the "@"); the reference is owner "/"
/// name, optionally "/" and a path. Nothing when the text names no package or leaves the owner
/// or the name empty.
[[nodiscard]] std::optional<DependencySpec> parse_dependency_spec(std::string_view text);

/// The package entries of a dependency list, in order; texts `parse_dependency_spec` refuses
/// are left out.
[[nodiscard]] std::vector<DependencySpec> parse_dependency_list(std::span<const std::string> texts);

/// A lock specifier's owner and name.
struct PackageRefParts {
    std::string owner;
    std::string name;
    bool operator==(const PackageRefParts&) const = default;
};

/// Reads "tarvex://owner/name", owner and name one non-empty segment each; nothing for any
/// other text, one with a further "/" included.
[[nodiscard]] std::optional<PackageRefParts> parse_package_ref(std::string_view text);

/// The dependency entries of a resolved package's manifest ("dependencies"), in manifest
/// order; none when the manifest does not read.
[[nodiscard]] std::vector<DependencySpec>
manifest_json_dependencies(const ResolvedPackageWire& package);

} // namespace tarvex_records::script_packages
