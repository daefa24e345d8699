/*
 * Loads and saves a server's aliases through the shared automation file functions, which get the
 * file name `kAliasesFile`. The overloads without a home folder look it up first and then call the
 * ones that take it.
 */
#include "models/aliases.hpp"

#include "models/automation_file.hpp"
#include "models/home_dir.hpp"

namespace tarvex_core::models {

using tarvex_platform::Result;

Result<Aliases> load_server_aliases(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Aliases>(home, server, kAliasesFile);
}

Result<Aliases> load_server_aliases(std::string_view server) {
    auto home = tarvex_home_dir();
    // Without a home folder the lookup's own error is returned and no load is tried.
    if (!home) return std::unexpected(std::move(home.error()));
    return load_server_aliases(*home, server);
}

Result<void> save_server_aliases(const std::filesystem::path& home, std::string_view server,
                                 const Aliases& aliases) {
    return save_automation_file(home, server, kAliasesFile, aliases);
}

Result<void> save_server_aliases(std::string_view server, const Aliases& aliases) {
    auto home = tarvex_home_dir();
    if (!home) return std::unexpected(std::move(home.error()));
    return save_server_aliases(*home, server, aliases);
}

} // namespace tarvex_core::models
