/*
 * Flattens a loaded module set into one list of entries, modules before packages. Each package
 * specifier is parsed and looked up in the provider, and the fields wanted later are copied out of
 * its record.
 */
#include "script_runtime/module_set.hpp"

namespace tarvex_script::script_runtime {
namespace {

std::optional<PackageDescription> describe(const package_provider::PackageProvider* provider,
                                           const std::string& specifier) {
    if (!provider) return std::nullopt;
    auto parsed = module_loader::parse_package_specifier(specifier);
    // The parse result is a variant, so a null pointer here means the text was not a valid package
    // specifier.
    const auto* package = std::get_if<module_loader::PackageSpecifier>(&parsed);
    if (!package) return std::nullopt;
    // This shared pointer keeps the record alive while its fields are copied below.
    std::shared_ptr<const package_provider::ProvidedPackage> provided =
        provider->provided_package(module_loader::package_ref_clone(*package));
    if (!provided) return std::nullopt;
    return PackageDescription{.version = provided->version,
                              .integrity = provided->integrity,
                              .params = provided->manifest.params,
                              .hosts = provided->manifest.hosts,
                              .permissions = provided->manifest.permissions};
}

} // namespace

std::vector<ModuleSetEntry>
build_module_set_entries(const package_provider::PackageProvider* provider, const ModuleSet& set) {
    std::vector<ModuleSetEntry> entries;
    entries.reserve(set.module_specifiers.size() + set.package_specifiers.size());
    for (const std::string& module : set.module_specifiers) {
        entries.push_back({.specifier = module, .package = std::nullopt, .is_package = false});
    }
    for (const std::string& package : set.package_specifiers) {
        // `is_package` stays true even when `describe` finds nothing, so an undescribed package
        // still differs from a module. Duplicates are kept.
        entries.push_back(
            {.specifier = package, .package = describe(provider, package), .is_package = true});
    }
    return entries;
}

} // namespace tarvex_script::script_runtime
