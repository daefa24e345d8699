#include "windows/automations/folder_tree/tree_facts.hpp"

#include "script_packages/package_names.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_set>

namespace tarvex_ui::windows::automations::folder_tree {
namespace {

using tarvex_platform::variant::Overloaded;
using tarvex_records::automations::ScriptLang;
using tarvex_records::server_config::package_tree_path_switched_off;

// The cache forgets everything past this many texts, so a long session of typing patterns
// cannot grow it without end.
constexpr std::size_t kMaxCachedPatterns = 100'000;
// Below this many new patterns the walk compiles them itself; above it, each helper thread
// takes at least this many.
constexpr std::size_t kPatternsPerHelper = 500;
constexpr std::size_t kMaxHelpers = 3;
constexpr std::size_t kPatternBatch = 64;

bool compiles(const std::string& pattern) {
    return tarvex_core::session::runtime::matcher::Regex::compile(pattern).has_value();
}

// Whether `f(pattern)` holds for a pattern of `node` that its facts check, asked in order
// until one does. A script alias's pattern is the script's business: only a text alias's
// pattern and a trigger's lists are checked.
template <typename F> bool any_checked_pattern(const AutomationTreeNode& node, const F& f) {
    const auto any_in = [&](const std::optional<std::vector<std::string>>& patterns) {
        return patterns && std::any_of(patterns->begin(), patterns->end(),
                                       [&](const std::string& p) { return !p.empty() && f(p); });
    };
    return std::visit(Overloaded{
                          [&](const AliasDefinition& alias) {
                              return alias.language == ScriptLang::Plaintext &&
                                     !alias.pattern.empty() && f(alias.pattern);
                          },
                          [&](const TriggerDefinition& trigger) {
                              return any_in(trigger.patterns) || any_in(trigger.anti_patterns) ||
                                     any_in(trigger.raw_patterns);
                          },
                          [](const HotkeyDefinition&) { return false; },
                          [](const Folder&) { return false; },
                      },
                      node.value);
}

// The facts' walk: `item(name, node)` for each item and `folder(name, path, node)` for each
// folder before its entries, depth first in name order. The patterns compiled ahead and the
// facts come from this one walk, so they cannot disagree on what a tree holds.
template <typename Item, typename FolderFacts>
void walk_tree(FolderTree& tree, std::string_view parent, const Item& item,
               const FolderFacts& folder) {
    for (auto& [name, node] : tree) {
        auto* entries = std::get_if<Folder>(&node.value);
        if (!entries) {
            item(name, node);
            continue;
        }
        const std::string path = parent.empty() ? name : fmt::format("{}/{}", parent, name);
        folder(name, path, node);
        walk_tree(entries->entries, path, item, folder);
    }
}

// Compiles the patterns `cache` has not seen on a few threads at once: a first load of
// thousands of automations would otherwise wait for each compile in turn. The compiled code
// is not kept, only whether it compiled.
void compile_unseen(FolderTree& tree, PatternCache& cache) {
    std::unordered_set<std::string_view> listed;
    std::vector<const std::string*> unseen;
    walk_tree(
        tree, "",
        [&](const std::string&, const AutomationTreeNode& node) {
            any_checked_pattern(node, [&](const std::string& pattern) {
                if (!cache.compiles.contains(pattern) && listed.insert(pattern).second) {
                    unseen.push_back(&pattern);
                }
                return false;
            });
        },
        [](const std::string&, const std::string&, const AutomationTreeNode&) {});
    const std::size_t helpers =
        std::min({kMaxHelpers, unseen.size() / kPatternsPerHelper,
                  static_cast<std::size_t>(std::max(std::thread::hardware_concurrency(), 1u) - 1)});
    if (helpers == 0) return;
    if (cache.compiles.size() + unseen.size() >= kMaxCachedPatterns) cache.compiles.clear();
    std::vector<char> results(unseen.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t start = next.fetch_add(kPatternBatch); start < unseen.size();
             start = next.fetch_add(kPatternBatch)) {
            const std::size_t end = std::min(start + kPatternBatch, unseen.size());
            for (std::size_t i = start; i < end; ++i) {
                results[i] = compiles(*unseen[i]) ? 1 : 0;
            }
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            threads.emplace_back(work);
        }
        work();
    }
    for (std::size_t i = 0; i < unseen.size(); ++i) {
        cache.compiles.emplace(*unseen[i], results[i] != 0);
    }
}

bool broken_pattern(PatternCache& cache, const AutomationTreeNode& node) {
    return any_checked_pattern(
        node, [&](const std::string& pattern) { return !pattern_compiles(cache, pattern); });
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

    void level(FolderTree& tree) {
        const auto common = [&](const std::string& name, AutomationTreeNode& node) {
            node.facts.folded_name = tarvex_records::script_packages::to_unicode_lowercase(name);
            count_kind(summary, node);
        };
        walk_tree(
            tree, "",
            [&](const std::string& name, AutomationTreeNode& node) {
                common(name, node);
                item(name, node);
            },
            [&](const std::string& name, const std::string& path, AutomationTreeNode& node) {
                common(name, node);
                node.facts.broken_pattern = false;
                node.facts.status = package_tree_path_switched_off(path, switches)
                                        ? StatusKind::Inactive
                                        : StatusKind::Ok;
            });
    }
};

} // namespace

bool pattern_compiles(PatternCache& cache, const std::string& pattern) {
    if (const auto found = cache.compiles.find(pattern); found != cache.compiles.end()) {
        return found->second;
    }
    if (cache.compiles.size() >= kMaxCachedPatterns) cache.compiles.clear();
    const bool compiled = compiles(pattern);
    cache.compiles.emplace(pattern, compiled);
    return compiled;
}

TreeSummary refresh_tree_facts(FolderTree& tree, const PackageTree& switches, PatternCache& cache) {
    compile_unseen(tree, cache);
    Walk walk{.switches = switches, .cache = cache};
    walk.level(tree);
    return walk.summary;
}

} // namespace tarvex_ui::windows::automations::folder_tree
