#include "script_packages/resolved_package.hpp"

#include "script_packages/package_manifest.hpp"
#include "script_packages/permission_rules.hpp"

#include <algorithm>

namespace tarvex_records::script_packages {

namespace json = tarvex_platform::json;
using tarvex_platform::Result;

Result<ResolvedPackageWire> read_resolved_package_wire(const json::Value& value) {
    return json::from_value<ResolvedPackageWire>(value);
}

Result<std::vector<ResolvedModuleWire>> json_value_read_module_wires(const json::Value& value) {
    return json::from_value<std::vector<ResolvedModuleWire>>(value);
}

Result<std::vector<ResolvedDependency>>
json_value_read_resolved_dependencies(const json::Value& value) {
    return json::from_value<std::vector<ResolvedDependency>>(value);
}

std::string resolved_package_integrity(const ResolvedPackageWire& package) {
    std::vector<std::string> parts;
    for (const ResolvedModuleWire& module : package.modules)
        parts.push_back(module.subpath + "=" + module.content_hash);
    std::ranges::sort(parts);
    std::string integrity;
    for (const std::string& part : parts)
        integrity += (integrity.empty() ? "" : ";") + part;
    return integrity;
}

void fold_resolved_package(const ResolvedPackageWire& package, PackagePermissions& permissions,
                           tarvex_platform::semver::MinClientVersionCheck& min_version) {
    auto manifest = package_manifest_from_value(package.manifest);
    if (!manifest) return;
    permissions_union(permissions, manifest->permissions);
    tarvex_platform::semver::note_min_client_version(min_version, package.name,
                                                     manifest->min_tarvex_version);
}

bool text_equals_or_in_set(std::string_view text, std::string_view other, const TextSet& set) {
    return text == other || set.contains(text);
}

bool either_set_contains(const TextSet& first, const TextSet& second, std::string_view text) {
    return first.contains(text) || second.contains(text);
}

} // namespace tarvex_records::script_packages
