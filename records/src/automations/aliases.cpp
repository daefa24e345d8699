#include "automations/aliases.hpp"

#include "automations/automation_file.hpp"

namespace tarvex_records::automations {

using tarvex_platform::Result;

Result<Aliases> load_server_aliases(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Aliases>(home, server, kAliasesFile);
}

Result<void> save_server_aliases(const std::filesystem::path& home, std::string_view server,
                                 const Aliases& aliases) {
    return save_automation_file(home, server, kAliasesFile, aliases);
}

} // namespace tarvex_records::automations
