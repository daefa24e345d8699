/*
 * Generates a large set of automations from a seed and stores it on disk for benchmarks to load. A
 * single random generator is threaded through folders, aliases, triggers and hotkeys in that
 * order, so adding, removing or reordering one draw changes everything generated after it. The
 * folders come first because the other three pick their package from the finished list of paths.
 * Writing is a separate step that stops at the first failed save.
 */
#include "support/automation_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace tarvex_bench {
namespace {

namespace automations = tarvex_records::automations;

constexpr int kAliases = 4000;
constexpr int kTriggers = 4000;
constexpr int kHotkeys = 2000;
constexpr int kFolders = 300;
constexpr int kMaxDepth = 4;
constexpr int kBrokenEveryNth = 100;
constexpr int kSwitchedOffEveryNth = 25;

const std::vector<std::string>& words() {
    static const std::vector<std::string> kWords = {
        "hurt",  "bleeding", "goblin", "north",  "south",  "heal",   "potion", "gold",
        "sword", "shield",   "dragon", "spell",  "mana",   "rest",   "flee",   "loot",
        "guard", "troll",    "bridge", "tavern", "market", "forest", "cave",   "river"};
    return kWords;
}

// Grows the tree by hanging each new folder below a random earlier one, or at the top about one
// time in four.
std::vector<std::string> make_folders(std::mt19937& random) {
    std::vector<std::string> paths;
    std::uniform_int_distribution<int> word(0, static_cast<int>(words().size()) - 1);
    while (static_cast<int>(paths.size()) < kFolders) {
        // The empty check comes first: it makes the first folder a top-level one and keeps the
        // modulo by paths.size() away from zero.
        const bool top = paths.empty() || random() % 4 == 0;
        std::string parent = top ? std::string() : paths[random() % paths.size()];
        // Counts the names in the parent path: "gold0/cave1" has one slash, so depth 2, and its
        // child is the third level.
        const int depth =
            parent.empty() ? 0 : static_cast<int>(std::ranges::count(parent, '/')) + 1;
        // A parent that is already four names deep is rejected and drawn again. The loop still
        // ends, since a top-level folder can come up on any pass.
        if (depth >= kMaxDepth) continue;
        // The running number makes every path unique even when the same word is drawn twice under
        // one parent.
        std::string path = (parent.empty() ? "" : parent + "/") + words()[word(random)] +
                           std::to_string(paths.size());
        paths.push_back(std::move(path));
    }
    return paths;
}

// Every hundredth index yields an unclosed group, which is not a valid regular expression. Any
// other index ends up in the pattern itself, so index 7 may give "^goblin (\w+) 7$".
std::string pattern_text(std::mt19937& random, int index) {
    if (index % kBrokenEveryNth == 0) return "(" + words()[random() % words().size()];
    return fmt::format("^{} (\\w+) {}$", words()[random() % words().size()], index);
}

} // namespace

AutomationSet make_automation_set(std::uint32_t seed) {
    std::mt19937 random(seed);
    AutomationSet set;
    set.folder_paths = make_folders(random);
    for (std::size_t i = 0; i < set.folder_paths.size(); ++i) {
        auto* node = tarvex_records::server_config::package_tree_ensure_node(set.folders,
                                                                             set.folder_paths[i]);
        // Switches off folders 0, 25, 50 and so on up to 275, which is 12 of the 300.
        if (node && i % kSwitchedOffEveryNth == 0) node->enabled = false;
    }
    // Leaves about one automation in ten without a package and spreads the rest evenly over the
    // folders.
    const auto folder = [&]() -> std::optional<std::string> {
        if (random() % 10 == 0) return std::nullopt;
        return set.folder_paths[random() % set.folder_paths.size()];
    };
    for (int i = 0; i < kAliases; ++i) {
        // Braced initialisers are evaluated in order, so the pattern takes its random numbers
        // before the folder does; swapping the fields would change the set.
        set.aliases.emplace(fmt::format("alias-{:04}", i),
                            automations::AliasDefinition{.pattern = pattern_text(random, i),
                                                         .script = "say $1",
                                                         .package = folder()});
    }
    for (int i = 0; i < kTriggers; ++i) {
        std::vector<std::string> patterns;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < count; ++p) {
            // The index is shifted by the pattern's place, so a trigger just below a multiple of
            // 100 can mix good and broken patterns: trigger 98 with three patterns uses 98, 99 and
            // 100, and the last does not compile.
            patterns.push_back(pattern_text(random, i + p));
        }
        set.triggers.emplace(fmt::format("trigger-{:04}", i),
                             automations::TriggerDefinition{.patterns = std::move(patterns),
                                                            .script = "quaff",
                                                            .package = folder()});
    }
    for (int i = 0; i < kHotkeys; ++i) {
        // The keys run from F1 to F12 and start again, so many hotkeys share a combination: 0 and
        // 12 are both CTRL with F1.
        set.hotkeys.emplace(fmt::format("hotkey-{:04}", i),
                            automations::HotkeyDefinition{.key = fmt::format("F{}", 1 + i % 12),
                                                          .modifiers = {"CTRL"},
                                                          .script = "look",
                                                          .package = folder()});
    }
    return set;
}

void write_automation_set(const AutomationSet& set, const std::filesystem::path& home,
                          const std::string& server) {
    for (const char* kind : {"aliases", "hotkeys", "triggers"}) {
        std::filesystem::create_directories(home / server / kind);
    }
    // Turns a failed save into an exception, so a benchmark does not go on with a half-written
    // profile. Files saved before the failure stay in place.
    const auto check = [](const tarvex_platform::Result<void>& written) {
        if (!written) throw std::runtime_error(written.error().full_text());
    };
    check(automations::save_server_aliases(home, server, set.aliases));
    check(automations::save_server_triggers(home, server, set.triggers));
    check(automations::save_server_hotkeys(home, server, set.hotkeys));
    check(tarvex_records::server_config::save_server_packages(home, server, set.folders));
}

} // namespace tarvex_bench
