#include "windows/automations/package_index/requirement_index.hpp"

#include "text/ascii.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::package_index {
std::string local_package_key(std::string_view folder) {
    return std::string(kLocalKeyPrefix) + std::string(folder);
}

void refresh_local_package_records(
    PackageRequirementIndex& index,
    std::span<const tarvex_records::script_packages::LockedPackage> lock,
    std::span<const std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local_packages) {
    index.locked_keys.clear();
    index.local_keys.clear();
    for (const auto& entry : lock) {
        index.locked_keys.insert(entry.specifier);
        index.enabled_flags.insert_or_assign(entry.specifier, entry.enabled);
    }
    for (const auto& [folder, manifest] : local_packages) {
        std::string key = local_package_key(folder);
        index.local_keys.insert(key);
        if (!manifest) continue;
        std::vector<PackageRequirement> requirements;
        requirements.reserve(manifest->dependencies.size());
        for (const std::string& dependency : manifest->dependencies)
            requirements.push_back({.key = dependency, .range = {}});
        index.requirements.insert_or_assign(std::move(key), std::move(requirements));
    }
}

void record_resolved_requirements(PackageRequirementIndex& index, std::string_view specifier,
                                  std::span<const PackageRequirement> dependencies) {
    index.requirements.insert_or_assign(
        std::string(specifier),
        std::vector<PackageRequirement>(dependencies.begin(), dependencies.end()));
}

std::vector<std::string> package_dependents(const PackageRequirementIndex& index,
                                            std::string_view key) {
    std::vector<std::string> dependents;
    for (const auto& [package, requirements] : index.requirements) {
        if (std::ranges::any_of(requirements, [&](const PackageRequirement& requirement) {
                return requirement.key == key;
            })) {
            dependents.push_back(package);
        }
    }
    std::ranges::sort(dependents);
    return dependents;
}

bool package_is_needed(const PackageRequirementIndex& index, std::string_view key,
                       std::set<std::string, std::less<>>& visited) {
    if (!visited.emplace(key).second) return false;
    if (index.local_keys.contains(key)) return true;
    if (const auto flag = index.enabled_flags.find(key);
        flag != index.enabled_flags.end() && flag->second) {
        return true;
    }
    return std::ranges::any_of(package_dependents(index, key), [&](const std::string& dependent) {
        return package_is_needed(index, dependent, visited);
    });
}

bool package_is_needed(const PackageRequirementIndex& index, std::string_view key) {
    std::set<std::string, std::less<>> visited;
    return package_is_needed(index, key, visited);
}

bool packages_both_needed(const PackageRequirementIndex& index, std::string_view a,
                          std::string_view b) {
    return package_is_needed(index, a) && package_is_needed(index, b);
}

bool package_is_requirement_only(const PackageRequirementIndex& index, std::string_view key) {
    if (index.locked_keys.contains(key) || index.local_keys.contains(key)) return false;
    return !package_dependents(index, key).empty();
}

bool package_has_no_needed_dependents(const PackageRequirementIndex& index, std::string_view key) {
    if (package_is_requirement_only(index, key)) return false;
    return std::ranges::none_of(package_dependents(index, key), [&](const std::string& dependent) {
        return package_is_needed(index, dependent);
    });
}

std::vector<std::string> package_needed_dependents(const PackageRequirementIndex& index,
                                                   std::string_view key) {
    std::vector<std::string> needed = package_dependents(index, key);
    std::erase_if(
        needed, [&](const std::string& dependent) { return !package_is_needed(index, dependent); });
    return needed;
}

KeySet needed_packages(const PackageRequirementIndex& index) {
    KeySet needed;
    const auto take = [&](const std::string& key) {
        if (!package_is_needed(index, key)) return;
        needed.insert(key);
        const auto requirements = index.requirements.find(key);
        if (requirements == index.requirements.end()) return;
        for (const PackageRequirement& requirement : requirements->second) {
            if (package_is_needed(index, requirement.key)) needed.insert(requirement.key);
        }
    };
    std::ranges::for_each(index.locked_keys, take);
    std::ranges::for_each(index.local_keys, take);
    return needed;
}

KeySet needed_keys(const PackageRequirementIndex& index) {
    KeySet needed;
    std::vector<std::string_view> pending;
    const auto reach = [&](const std::string& key) {
        if (needed.insert(key).second) pending.push_back(key);
    };
    std::ranges::for_each(index.local_keys, reach);
    for (const auto& [key, enabled] : index.enabled_flags) {
        if (enabled) reach(key);
    }
    while (!pending.empty()) {
        const auto requirements = index.requirements.find(pending.back());
        pending.pop_back();
        if (requirements == index.requirements.end()) continue;
        for (const PackageRequirement& requirement : requirements->second)
            reach(requirement.key);
    }
    return needed;
}

std::string package_ref_url(const std::optional<std::string>& nickname, std::string_view name) {
    return std::string(kReferenceScheme) + (nickname ? *nickname : std::string("local")) + "/" +
           std::string(name);
}

std::vector<std::string> same_name_packages(const SameNameGroups& groups,
                                            std::string_view reference,
                                            std::string_view short_name) {
    const auto group = groups.find(tarvex_platform::text::to_ascii_lowercase(short_name));
    if (group == groups.end()) return {};
    std::vector<std::string> others;
    for (const std::string& member : group->second) {
        if (member != reference) others.push_back(member);
    }
    return others;
}

bool is_package_installed(std::span<const tarvex_records::script_packages::LockedPackage> lock,
                          std::string_view owner, std::string_view name) {
    const std::string specifier =
        std::string(kReferenceScheme) + std::string(owner) + "/" + std::string(name);
    return std::ranges::any_of(lock,
                               [&](const auto& entry) { return entry.specifier == specifier; });
}

std::optional<std::pair<std::string, std::string>> parse_package_ref(std::string_view text) {
    if (!text.starts_with(kReferenceScheme)) return std::nullopt;
    text.remove_prefix(kReferenceScheme.size());
    // Split at the last "/": an owner may hold further ones, a name never does.
    const auto slash = text.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair<std::string, std::string>(text.substr(0, slash), text.substr(slash + 1));
}

std::string_view last_path_segment(std::string_view text) {
    const auto slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

} // namespace tarvex_ui::windows::automations::package_index
