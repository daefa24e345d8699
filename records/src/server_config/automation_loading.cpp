#include "server_config/automation_loading.hpp"

#include "logging/log.hpp"
#include "server_config/package_tree.hpp"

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

// An automation in a folder the user switched off is installed switched off too, so it can
// be switched on from a script without touching its file.
template <typename Definition> void honour_folder(Definition& definition, const PackageTree& tree) {
    if (definition.package && package_tree_path_switched_off(*definition.package, tree)) {
        definition.enabled = false;
    }
}

template <typename Action, typename Map>
void append_actions(std::vector<AutomationAction>& out, Result<Map> loaded, std::string_view kind,
                    std::string_view server, const PackageTree& folders) {
    if (!loaded) {
        warn_load_failure(kind, server, loaded.error());
        return;
    }
    for (auto& [name, definition] : *loaded) {
        honour_folder(definition, folders);
        out.push_back(Action{std::move(definition), tarvex_records::automations::Creator{},
                             terminal_text::SharedText(name), std::nullopt});
    }
}

// Without a readable folder file every folder counts as on.
PackageTree load_folders(const std::filesystem::path& home, std::string_view server) {
    auto folders = load_server_packages(home, server);
    if (folders) return std::move(*folders);
    warn_load_failure("folders", server, folders.error());
    return {};
}

} // namespace

std::vector<AutomationAction> load_server_automations(const std::filesystem::path& home,
                                                      std::string_view server) {
    const PackageTree folders = load_folders(home, server);
    std::vector<AutomationAction> actions;
    append_actions<CreateHotkey>(actions,
                                 tarvex_records::automations::load_server_hotkeys(home, server),
                                 kKinds[0], server, folders);
    append_actions<CreateTrigger>(actions,
                                  tarvex_records::automations::load_server_triggers(home, server),
                                  kKinds[1], server, folders);
    append_actions<CreateAlias>(actions,
                                tarvex_records::automations::load_server_aliases(home, server),
                                kKinds[2], server, folders);
    return actions;
}

} // namespace tarvex_records::server_config
