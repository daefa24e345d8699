/*
 * Walks the dependency graph of the installed packages and derives the results that describe the
 * whole set. Roots start on a stack with a fixed version or none; each registry answer adds its
 * dependencies to that stack, while versions, edges, permissions and root details gather in
 * locals. Once the stack is empty, the compatible version table is computed from everything seen,
 * and the requested and coexisting versions are derived from it. The member cells are replaced
 * only at the end, so a reader during a suspension still sees the previous set.
 */
#include "package_provider_state.hpp"
#include "script_packages/permission_rules.hpp"

#include <algorithm>
#include <set>

namespace tarvex_engine::package_state {
namespace {

namespace records = tarvex_records;

// A package waiting to be asked for. No version means the latest; version_fixed says that the
// version came from a request, a pin or an exact range.
struct PendingPackage {
    std::string owner;
    std::string name;
    std::optional<std::string> version = {};
    bool version_fixed = false;
    bool is_root = false;
};

// A manifest that cannot be parsed gives none; the package then still counts with its version and
// dependencies, but adds no permissions, parameters or minimum version.
std::optional<PackageManifest>
answer_manifest(const records::script_packages::ResolvedPackageWire& wire) {
    auto manifest = records::script_packages::package_manifest_from_value(wire.manifest);
    if (!manifest) return std::nullopt;
    return std::move(*manifest);
}

} // namespace

boost::asio::awaitable<void>
PackageProviderState::resolve_package_set(std::vector<std::string> specifiers,
                                          std::map<std::string, std::string> requested) {
    records::script_packages::PackagePermissions permissions;
    std::set<VersionKey> visited;
    std::vector<PendingPackage> stack;
    std::vector<ResolvedEntry> resolved;
    std::vector<ResolvedEntry> roots;
    std::vector<DependencyEdge> edges;
    std::vector<std::pair<std::string, std::vector<records::script_packages::PackageParameter>>>
        params;
    std::vector<std::pair<std::string, std::string>> min_versions;

    for (const std::string& text : specifiers) {
        auto parsed = tarvex_script::module_loader::parse_package_specifier(text);
        const auto* specifier =
            std::get_if<tarvex_script::module_loader::PackageSpecifier>(&parsed);
        // Text that does not parse as a package specifier is passed over, and the remaining roots
        // go on.
        if (specifier == nullptr) continue;
        PendingPackage pending{.owner = specifier->owner, .name = specifier->name, .is_root = true};
        // An explicit request outranks the lock: with 2.0.0 requested and 1.5.0 pinned, 2.0.0 is
        // asked for. The lookup uses the specifier text exactly as passed in.
        if (auto found = requested.find(text); found != requested.end()) {
            pending.version = found->second;
            pending.version_fixed = true;
        } else {
            const auto lock = setup_.package_lock->read();
            auto entry = std::ranges::find(*lock, text, &LockedPackage::specifier);
            // An entry that is not pinned leaves the version empty, so the registry is asked for
            // the latest even if the lock has a last resolved version.
            if (entry != lock->end()) {
                if (const auto* pin =
                        std::get_if<records::script_packages::PinnedVersion>(&entry->mode)) {
                    pending.version = pin->version;
                    pending.version_fixed = true;
                }
            }
        }
        stack.push_back(std::move(pending));
    }

    while (!stack.empty()) {
        PendingPackage entry = std::move(stack.back());
        stack.pop_back();
        // A package reached through several paths at one version is asked for once per load;
        // a package's own imports are fetched as nobody, so they are asked as such.
        const ResolveAs as = entry.is_root ? ResolveAs::User : ResolveAs::Nobody;
        const ResolveAnswer answer =
            co_await resolve_once(entry.owner, entry.name, entry.version, as);
        // A failure drops this package and whatever only it would have led to; the rest of the set
        // is still resolved.
        if (!answer) continue;
        const std::string& version = answer->version;
        resolved.push_back({entry.owner, entry.name, version, entry.version_fixed});
        const std::optional<PackageManifest> manifest = answer_manifest(*answer);
        // Runs ahead of the visited check, because a root may already have been reached as another
        // root's dependency at the same version and would otherwise lose its root details.
        if (entry.is_root) {
            roots.push_back({entry.owner, entry.name, version, entry.version_fixed});
            const std::string specifier =
                records::script_packages::package_specifier(entry.owner, entry.name);
            if (manifest && !manifest->params.empty())
                params.emplace_back(specifier, manifest->params);
            if (manifest && manifest->min_tarvex_version) {
                min_versions.emplace_back(specifier, *manifest->min_tarvex_version);
            }
        }
        // Ends cycles: if A 1.0.0 needs B 2.0.0 and B needs A 1.0.0, the second arrival at A stops
        // here, with its dependencies not pushed again.
        if (!visited.insert({entry.owner, entry.name, version}).second) continue;
        if (manifest)
            records::script_packages::permissions_union(permissions, manifest->permissions);
        for (const records::script_packages::ResolvedDependency& dependency :
             answer->dependencies) {
            if (dependency.owner_nickname.empty()) continue;
            const bool exact = version_req_is_exact(dependency.range);
            resolved.push_back(
                {dependency.owner_nickname, dependency.name, dependency.resolved_version, exact});
            edges.push_back({entry.owner, entry.name, version, dependency.owner_nickname,
                             dependency.name, dependency.resolved_version, exact});
            stack.push_back({.owner = dependency.owner_nickname,
                             .name = dependency.name,
                             .version = dependency.resolved_version,
                             .version_fixed = exact});
        }
    }

    // Needs the complete list, so it waits until the walk is over.
    CompatibleVersionTable table = highest_compatible_versions(resolved);
    std::map<PackageRef, std::string> requested_versions;
    for (const ResolvedEntry& root : roots) {
        const PackageRef package{root.owner, root.name};
        requested_versions[package] =
            dependency_version_text(table, package, root.version, root.version_fixed);
    }
    // Must precede the writes below, which move the table away. No suspension lies between those
    // writes, so other work on this thread cannot see a half-replaced set.
    auto coexisting = walk_package_dependencies(table, roots, edges);

    *coexisting_versions_.write() = std::move(coexisting);
    *requested_versions_.write() = std::move(requested_versions);
    *package_params_.write() = std::move(params);
    *min_client_versions_.write() = std::move(min_versions);
    *package_set_permissions_.write() = std::move(permissions);
    *compatible_versions_.write() = std::move(table);
}

} // namespace tarvex_engine::package_state
