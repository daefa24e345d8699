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

// The patterns of `tree` the facts compile and `cache` has not seen, once each.
class UnseenPatterns {
public:
    explicit UnseenPatterns(const PatternCache& cache) : cache_(cache) {}

    void level(const FolderTree& tree) {
        for (const auto& [name, node] : tree) {
            std::visit(Overloaded{
                           [&](const AliasDefinition& alias) {
                               if (alias.language == ScriptLang::Plaintext) add(alias.pattern);
                           },
                           [&](const TriggerDefinition& trigger) {
                               add_all(trigger.patterns);
                               add_all(trigger.anti_patterns);
                               add_all(trigger.raw_patterns);
                           },
                           [](const HotkeyDefinition&) {},
                           [&](const Folder& folder) { level(folder.entries); },
                       },
                       node.value);
        }
    }

    std::vector<const std::string*>& list() { return unseen_; }

private:
    void add(const std::string& pattern) {
        if (pattern.empty() || cache_.compiles.contains(pattern)) return;
        if (listed_.insert(pattern).second) unseen_.push_back(&pattern);
    }
    void add_all(const std::optional<std::vector<std::string>>& patterns) {
        if (!patterns) return;
        for (const std::string& pattern : *patterns) {
            add(pattern);
        }
    }

    const PatternCache& cache_;
    std::unordered_set<std::string_view> listed_;
    std::vector<const std::string*> unseen_;
};

// Compiles the patterns `cache` has not seen on a few threads at once: a first load of
// thousands of automations would otherwise wait for each compile in turn. The compiled code
// is not kept, only whether it compiled.
void compile_unseen(const FolderTree& tree, PatternCache& cache) {
    UnseenPatterns collected(cache);
    collected.level(tree);
    const std::vector<const std::string*>& unseen = collected.list();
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
    const bool compiled = compiles(pattern);
    cache.compiles.emplace(pattern, compiled);
    return compiled;
}

TreeSummary refresh_tree_facts(FolderTree& tree, const PackageTree& switches, PatternCache& cache) {
    compile_unseen(tree, cache);
    Walk walk{.switches = switches, .cache = cache};
    walk.level(tree, "");
    return walk.summary;
}

} // namespace tarvex_ui::windows::automations::folder_tree
