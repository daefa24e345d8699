/*
 * Loads and saves a server's hotkeys by handing the home folder, the server name and
 * `kHotkeysFile` to the shared automation file functions, whose errors pass through unchanged.
 */
#include "models/hotkeys.hpp"

#include "models/automation_file.hpp"

namespace tarvex_core::models {

using tarvex_platform::Result;

Result<Hotkeys> load_server_hotkeys(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Hotkeys>(home, server, kHotkeysFile);
}

Result<void> save_server_hotkeys(const std::filesystem::path& home, std::string_view server,
                                 const Hotkeys& hotkeys) {
    return save_automation_file(home, server, kHotkeysFile, hotkeys);
}

} // namespace tarvex_core::models
