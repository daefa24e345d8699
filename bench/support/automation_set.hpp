#pragma once

#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "server_config/package_tree.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_bench {

/// A server's saved automations as a large profile has them: 4,000 aliases, 4,000 triggers of
/// one to four patterns and 2,000 hotkeys (one in a hundred with a pattern that does not
/// compile), spread over 300 folders up to four deep, some folders switched off.
struct AutomationSet {
    tarvex_records::automations::Aliases aliases;
    tarvex_records::automations::Triggers triggers;
    tarvex_records::automations::Hotkeys hotkeys;
    tarvex_records::server_config::PackageTree folders;
    std::vector<std::string> folder_paths;
};

/// The same set for the same seed.
[[nodiscard]] AutomationSet make_automation_set(std::uint32_t seed);

/// Writes the set into the server `server` below `home`, as the program stores it.
void write_automation_set(const AutomationSet& set, const std::filesystem::path& home,
                          const std::string& server);

} // namespace tarvex_bench
