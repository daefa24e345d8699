#include "windows/automations/folder_tree/tree_facts.hpp"

#include "script_packages/package_names.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::folder_tree {
namespace {

using tarvex_platform::variant::Overloaded;
using tarvex_records::automations::ScriptLang;
using tarvex_records::server_config::package_tree_path_switched_off;

// The cache forgets everything past this many texts, so a long session of typing patterns
// cannot grow it without end.
constexpr std::size_t kMaxCachedPatterns = 100'000;

bool list_broken(PatternCache& cache, const std::optional<std::vector<std::string>>& patterns) {
    if (!patterns) return false;
    for (const std::string& pattern : *patterns) {
        if (!pattern.empty() && !pattern_compiles(cache, pattern)) return true;
    }
    return false;
}

bool broken_pattern(PatternCache& cache, const AutomationTreeNode& node) {
    return std::visit(
        Overloaded{
            // A script alias's pattern is the script's business: only a text alias is checked.
            [&](const AliasDefinition& alias) {
                return alias.language == ScriptLang::Plaintext && !alias.pattern.empty() &&
                       !pattern_compiles(cache, alias.pattern);
            },
            [&](const TriggerDefinition& trigger) {
                return list_broken(cache, trigger.patterns) ||
                       list_broken(cache, trigger.anti_patterns) ||
                       list_broken(cache, trigger.raw_patterns);
            },
            [](const HotkeyDefinition&) { return false; },
            [](const Folder&) { return false; },
        },
        node.value);
}

void count_kind(TreeSummary& summary, const AutomationTreeNode& node) {
    std::visit(Overloaded{
                   [&](const AliasDefinition&) { ++summary.aliases; },
                   [&](const TriggerDefinition&) { ++summary.triggers; },
                   [&](const HotkeyDefinition&) { ++summary.hotkeys; },
                   [&](const Folder&) { ++summary.folders; },
               },
               node.value);
}

struct Walk {
    const PackageTree& switches;
    PatternCache& cache;
    TreeSummary summary{};

    void item(const std::string& name, AutomationTreeNode& node) {
        const std::optional<std::string>& folder = item_folder(node);
        node.facts.broken_pattern = broken_pattern(cache, node);
        const bool in_force =
            item_enabled(node) && !(folder && package_tree_path_switched_off(*folder, switches));
        if (!in_force) {
            node.facts.status = StatusKind::Inactive;
            ++summary.disabled;
            return;
        }
        if (!node.facts.broken_pattern) {
            node.facts.status = StatusKind::Ok;
            ++summary.active;
            return;
        }
        node.facts.status = StatusKind::Error;
        ++summary.errors;
        if (!summary.first_failing) summary.first_failing = item_ref(name, node);
    }

    void level(FolderTree& tree, std::string_view parent) {
        for (auto& [name, node] : tree) {
            node.facts.folded_name = tarvex_records::script_packages::to_unicode_lowercase(name);
            count_kind(summary, node);
            auto* folder = std::get_if<Folder>(&node.value);
            if (!folder) {
                item(name, node);
                continue;
            }
            const std::string path = parent.empty() ? name : fmt::format("{}/{}", parent, name);
            node.facts.broken_pattern = false;
            node.facts.status = package_tree_path_switched_off(path, switches)
                                    ? StatusKind::Inactive
                                    : StatusKind::Ok;
            level(folder->entries, path);
        }
    }
};

} // namespace

bool pattern_compiles(PatternCache& cache, const std::string& pattern) {
    if (const auto found = cache.compiles.find(pattern); found != cache.compiles.end()) {
        return found->second;
    }
    if (cache.compiles.size() >= kMaxCachedPatterns) cache.compiles.clear();
    const bool compiles =
        tarvex_core::session::runtime::matcher::Regex::compile(pattern).has_value();
    cache.compiles.emplace(pattern, compiles);
    return compiles;
}

TreeSummary refresh_tree_facts(FolderTree& tree, const PackageTree& switches, PatternCache& cache) {
    Walk walk{.switches = switches, .cache = cache};
    walk.level(tree, "");
    return walk.summary;
}

} // namespace tarvex_ui::windows::automations::folder_tree
