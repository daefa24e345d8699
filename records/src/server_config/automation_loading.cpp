#include "server_config/automation_loading.hpp"

#include "logging/log.hpp"

namespace tarvex_records::server_config {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::server_config"};

constexpr std::string_view kKinds[] = {"hotkeys", "triggers", "aliases"};

void warn_load_failure(std::string_view kind, std::string_view server,
                       const tarvex_platform::Error& error) {
    logging::warn(kLog, "Failed to load {} for server {}: {}", kind, server, error.full_text());
}

template <typename Action, typename Map>
void append_actions(std::vector<AutomationAction>& out, Result<Map> loaded, std::string_view kind,
                    std::string_view server) {
    if (!loaded) {
        warn_load_failure(kind, server, loaded.error());
        return;
    }
    for (auto& [name, definition] : *loaded) {
        out.push_back(Action{std::move(definition), tarvex_records::automations::Creator{},
                             terminal_text::SharedText(name), std::nullopt});
    }
}

} // namespace

std::vector<AutomationAction> load_server_automations(const std::filesystem::path& home,
                                                      std::string_view server) {
    std::vector<AutomationAction> actions;
    append_actions<CreateHotkey>(
        actions, tarvex_records::automations::load_server_hotkeys(home, server), kKinds[0], server);
    append_actions<CreateTrigger>(actions,
                                  tarvex_records::automations::load_server_triggers(home, server),
                                  kKinds[1], server);
    append_actions<CreateAlias>(
        actions, tarvex_records::automations::load_server_aliases(home, server), kKinds[2], server);
    return actions;
}

} // namespace tarvex_records::server_config
