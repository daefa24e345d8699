#pragma once

#include "automations/triggers.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/folder_tree/tree_load.hpp"

#include <variant>
#include <vector>

// The reads of the server's files and of the settings, and the changes made to the files.

namespace tarvex_ui::windows::automations {

/// Reads the server's automation files and folder switches again.
struct LoadAutomations {};
/// The read's result: the tree, its folder switches and the errors of the read.
struct AutomationsLoaded {
    folder_tree::LoadedAutomations loaded;
};
struct ReloadModules {};
struct ModulesLoaded {
    std::vector<tarvex_records::automations::ServerModuleFile> modules;
};
/// Reads the local packages, and the lock after reconciling its local installs; both keep the
/// requirement index.
struct ReloadLocalPackages {};
struct ReloadInstalledPackages {};
/// The home page's suggestions: a registry search for the window's host, whose answer is
/// the Discover page's results.
struct LoadSuggestions {};
/// "Reload": everything again, and every session of the server reloads its scripts. The
/// window takes it itself, as it reaches every section.
struct ReloadAll {};
struct SettingsRead {
    bool advanced_scripting_features = false;
};
/// A change to the server's files was made (or refused), and what the files hold after it.
struct FilesChanged {
    files::FileChange change;
    files::ChangeOutcome outcome;
};

namespace loading {
using Message = std::variant<LoadAutomations, AutomationsLoaded, ReloadModules, ModulesLoaded,
                             ReloadLocalPackages, ReloadInstalledPackages, LoadSuggestions,
                             SettingsRead, FilesChanged>;
} // namespace loading

} // namespace tarvex_ui::windows::automations
