#pragma once

#include "server_config/package_tree.hpp"
#include "windows/automations/folder_tree/folder_tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarvex_ui::windows::automations::folder_tree {

using tarvex_records::server_config::PackageTree;

/// Whether each pattern text compiles, remembered across refreshes: a reload of thousands of
/// automations compiles only the patterns it has not seen before.
struct PatternCache {
    std::unordered_map<std::string, bool> compiles;
    bool operator==(const PatternCache&) const = default;
};

/// Whether `pattern` compiles with the matcher's engine, as sessions compile it.
[[nodiscard]] bool pattern_compiles(PatternCache& cache, const std::string& pattern);

/// The counts the sidebar's chips, its error notice and the overview show.
struct TreeSummary {
    std::uint64_t aliases = 0;
    std::uint64_t triggers = 0;
    std::uint64_t hotkeys = 0;
    std::uint64_t folders = 0;
    /// Items in force: switched on, in no folder that is switched off.
    std::uint64_t active = 0;
    /// Items in force whose pattern does not compile.
    std::uint64_t errors = 0;
    std::uint64_t disabled = 0;
    /// The first item in force with a broken pattern, in tree order (a folder where it sorts).
    std::optional<ItemRef> first_failing;
    bool operator==(const TreeSummary&) const = default;
};

/// Works out every entry's facts for the folder switches in `switches` and sums them up.
/// Items in a folder `switches` records switched off (or below one) are Inactive; a folder
/// it does not record is on.
[[nodiscard]] TreeSummary refresh_tree_facts(FolderTree& tree, const PackageTree& switches,
                                             PatternCache& cache);

} // namespace tarvex_ui::windows::automations::folder_tree
