#include "models/hotkeys.hpp"

#include "models/automation_file.hpp"
#include "models/home_dir.hpp"

namespace tarvex_core::models {

using tarvex_platform::Result;

Result<Hotkeys> load_server_hotkeys(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Hotkeys>(home, server, kHotkeysFile);
}

Result<Hotkeys> load_server_hotkeys(std::string_view server) {
    auto home = tarvex_home_dir();
    if (!home) return std::unexpected(std::move(home.error()));
    return load_server_hotkeys(*home, server);
}

Result<void> save_server_hotkeys(const std::filesystem::path& home, std::string_view server,
                                 const Hotkeys& hotkeys) {
    return save_automation_file(home, server, kHotkeysFile, hotkeys);
}

Result<void> save_server_hotkeys(std::string_view server, const Hotkeys& hotkeys) {
    auto home = tarvex_home_dir();
    if (!home) return std::unexpected(std::move(home.error()));
    return save_server_hotkeys(*home, server, hotkeys);
}

} // namespace tarvex_core::models
