#include "automations/hotkeys.hpp"

#include "automations/automation_file.hpp"

namespace tarvex_records::automations {

using tarvex_platform::Result;

Result<Hotkeys> load_server_hotkeys(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Hotkeys>(home, server, kHotkeysFile);
}

Result<void> save_server_hotkeys(const std::filesystem::path& home, std::string_view server,
                                 const Hotkeys& hotkeys) {
    return save_automation_file(home, server, kHotkeysFile, hotkeys);
}

} // namespace tarvex_records::automations
