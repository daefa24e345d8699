/*
 * Decides which version of a package loads when several paths ask for it, and finds packages that
 * still end up at more than one. highest_compatible_versions builds a table of the best version
 * per bucket, dependency_version_text maps a single version through it, and
 * walk_package_dependencies applies that mapping along the dependency graph. The functions keep no
 * state, so the table must be built before the other two are called.
 */
#include "version_rules.hpp"

#include "semver/requirement.hpp"

#include <algorithm>
#include <deque>
#include <set>

namespace tarvex_engine::package_state {

namespace semver = tarvex_platform::semver;

// The first non-zero part decides the bucket: 1.4.2 gives (1, 0, 0), 0.3.7 gives (0, 3, 0) and
// 0.0.5 gives (0, 0, 5).
CompatibilityBucket compatibility_bucket(const semver::Version& v) {
    if (v.major > 0) return {v.major, 0, 0};
    if (v.minor > 0) return {0, v.minor, 0};
    return {0, 0, v.patch};
}

bool version_req_is_exact(std::string_view requirement) {
    auto parsed = semver::parse_requirement(requirement);
    if (!parsed || parsed->comparators.size() != 1) return false;
    const auto& only = parsed->comparators.front();
    // Minor and patch are optional in a comparator, so "=1.2" is not exact while "=1.2.3" is.
    return only.op == semver::RequirementComparator::Op::Exact && only.minor && only.patch;
}

CompatibleVersionTable highest_compatible_versions(const std::vector<ResolvedEntry>& entries) {
    CompatibleVersionTable table;
    for (const ResolvedEntry& entry : entries) {
        // A fixed version must not pull others in its bucket up to it.
        if (entry.version_fixed) continue;
        auto version = semver::parse(entry.version);
        if (!version) continue;
        auto key = std::make_tuple(entry.owner, entry.name, compatibility_bucket(*version));
        auto [slot, inserted] = table.try_emplace(std::move(key), *version);
        // try_emplace leaves an existing slot unchanged, so a higher version has to replace it
        // here: 1.2.0 followed by 1.4.0 leaves 1.4.0.
        if (!inserted && *version > slot->second) slot->second = std::move(*version);
    }
    return table;
}

std::string dependency_version_text(const CompatibleVersionTable& table, const PackageRef& package,
                                    std::string_view version, bool fixed) {
    if (fixed) return std::string(version);
    auto parsed = semver::parse(version);
    if (!parsed) return std::string(version);
    auto found =
        table.find(std::make_tuple(package.owner, package.name, compatibility_bucket(*parsed)));
    return found == table.end() ? std::string(version) : semver::to_string(found->second);
}

std::vector<CoexistingPackage> walk_package_dependencies(const CompatibleVersionTable& table,
                                                         const std::vector<ResolvedEntry>& roots,
                                                         const std::vector<DependencyEdge>& edges) {
    // Insertion order of packages is kept so the final stable sort has a defined input.
    std::vector<std::pair<PackageRef, std::set<std::string>>> visited;
    std::deque<std::tuple<std::string, std::string, std::string>> queue;
    auto visit = [&](const PackageRef& package, std::string version) {
        auto slot =
            std::ranges::find_if(visited, [&](const auto& e) { return e.first == package; });
        if (slot == visited.end()) {
            visited.push_back({package, {}});
            slot = std::prev(visited.end());
        }
        // A version is queued only the first time it is seen for its package, which is what ends
        // the walk when dependencies form a cycle.
        if (slot->second.insert(version).second) {
            queue.emplace_back(package.owner, package.name, std::move(version));
        }
    };
    for (const ResolvedEntry& root : roots) {
        const PackageRef package{root.owner, root.name};
        visit(package, dependency_version_text(table, package, root.version, root.version_fixed));
    }
    while (!queue.empty()) {
        // Moved out before pop_front destroys the element.
        const auto [owner, name, version] = std::move(queue.front());
        queue.pop_front();
        for (const DependencyEdge& edge : edges) {
            // Edges match by version text, so they must name the unified version for the walk to
            // go on from it.
            if (edge.owner != owner || edge.name != name || edge.version != version) continue;
            const PackageRef required{edge.required_owner, edge.required_name};
            visit(required,
                  dependency_version_text(table, required, edge.required_version, edge.exact));
        }
    }
    std::vector<CoexistingPackage> out;
    for (auto& [package, versions] : visited) {
        if (versions.size() < 2) continue;
        // The set orders versions as text, so "1.10.0" comes before "1.9.0".
        out.push_back({package.owner, package.name, {versions.begin(), versions.end()}});
    }
    std::ranges::stable_sort(out, [](const CoexistingPackage& a, const CoexistingPackage& b) {
        return "tarvex://" + a.owner + "/" + a.name < "tarvex://" + b.owner + "/" + b.name;
    });
    return out;
}

} // namespace tarvex_engine::package_state
