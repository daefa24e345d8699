#include "windows/automations/sidebar/package_lines.hpp"

#include "script_packages/package_names.hpp"
#include "text/ascii.hpp"
#include "windows/automations/view_parts.hpp"

#include <set>

namespace tarvex_ui::windows::automations::sidebar {

namespace {

using blocks::StatusKind;

std::string folded(std::string_view text) {
    return tarvex_records::script_packages::to_unicode_lowercase(text);
}

// What the package `key` requires, each marked as running when both it and the package are.
std::vector<ListRow> dependency_lines(const package_index::PackageRequirementIndex& index,
                                      const PackageMarks& marks, const std::string& key) {
    std::vector<ListRow> lines;
    const auto list = index.requirements.find(key);
    if (list == index.requirements.end()) return lines;
    const bool needed = marks.needed.contains(key);
    lines.reserve(list->second.size());
    for (const package_index::PackageRequirement& requirement : list->second) {
        lines.push_back(
            ListRow{.kind = ListRow::Kind::Dependency,
                    .depth = 1,
                    .name = std::string(package_index::last_path_segment(requirement.key)),
                    .path = key,
                    .status = needed ? package_status(marks, requirement.key, requirement.key)
                                     : StatusKind::Inactive,
                    .glyph = tarvex_theme::icons::kCloudCheck,
                    .dependency = requirement.key});
    }
    return lines;
}

std::shared_ptr<const PackageLines> build_lines(const package_index::PackageIndex& packages,
                                                std::shared_ptr<const PackageMarks> marks,
                                                const std::optional<std::string>& nickname) {
    namespace index = package_index;
    const index::PackageRequirementIndex& requirements = packages.requirements();
    auto built = std::make_shared<PackageLines>();
    std::set<std::string, std::less<>> local_references;
    for (const std::string& name : packages.local()) {
        local_references.insert(index::package_ref_url(nickname, name));
    }
    index::SameNameGroups groups;
    for (const auto& entry : packages.installed()) {
        if (local_references.contains(entry.specifier)) continue;
        groups[tarvex_platform::text::to_ascii_lowercase(index::last_path_segment(entry.specifier))]
            .push_back(entry.specifier);
    }
    for (const std::string& name : packages.local()) {
        groups[tarvex_platform::text::to_ascii_lowercase(name)].push_back(
            index::package_ref_url(nickname, name));
    }
    // A package's dot, and its mark when others share its short name: filled while it runs.
    const auto mark = [&](ListRow& row, const std::string& key, const std::string& reference,
                          std::string_view short_name) {
        row.status = package_status(*marks, key, reference);
        row.alternatives = index::same_name_packages(groups, reference, short_name);
        if (!row.alternatives.empty()) {
            row.selector = row.status != StatusKind::Inactive ? ListRow::Selector::Active
                                                              : ListRow::Selector::Open;
        }
    };
    for (const auto& entry : packages.installed()) {
        const std::string& specifier = entry.specifier;
        if (local_references.contains(specifier)) continue;
        const std::string_view short_name = index::last_path_segment(specifier);
        PackageLine& line = built->installed.emplace_back();
        line.folded_name = folded(short_name);
        if (const auto list = requirements.requirements.find(specifier);
            list != requirements.requirements.end()) {
            for (const auto& requirement : list->second) {
                line.folded_requirements.push_back(
                    folded(index::last_path_segment(requirement.key)));
            }
        }
        line.line = ListRow{.kind = ListRow::Kind::InstalledPackage,
                            .name = std::string(short_name),
                            .path = specifier,
                            .glyph = tarvex_theme::icons::kCloudCheck};
        mark(line.line, specifier, specifier, short_name);
        line.parts = index::parse_package_ref(specifier);
        if (!line.line.alternatives.empty() && line.parts) {
            line.line.name = line.parts->first + "/" + line.parts->second;
        }
        line.owner = "package:" + specifier;
        line.dependencies = dependency_lines(requirements, *marks, specifier);
    }
    for (const std::string& name : packages.local()) {
        const std::string reference = index::package_ref_url(nickname, name);
        PackageLine& line = built->local.emplace_back();
        line.folded_name = folded(name);
        line.line = ListRow{.kind = ListRow::Kind::LocalPackage,
                            .name = name,
                            .path = reference,
                            .glyph = kPackageGlyph};
        const std::string key = index::local_package_key(name);
        mark(line.line, key, reference, name);
        line.dependencies = dependency_lines(requirements, *marks, key);
    }
    built->nickname = nickname;
    built->marks = std::move(marks);
    return built;
}

} // namespace

std::shared_ptr<const PackageLines> package_lines(const SidebarState& sidebar,
                                                  const package_index::PackageIndex& index,
                                                  const std::shared_ptr<const PackageMarks>& marks,
                                                  const std::optional<std::string>& nickname) {
    SidebarMemo& memo = window_memo(sidebar);
    const std::shared_ptr<const PackageLines>& kept = memo.package_lines;
    // The marks are worked out anew at each revision of the index the lines are made from.
    if (kept && kept->marks == marks && marks->revision == index.revision() &&
        kept->nickname == nickname) {
        return kept;
    }
    memo.package_lines = build_lines(index, marks, nickname);
    return memo.package_lines;
}

} // namespace tarvex_ui::windows::automations::sidebar
