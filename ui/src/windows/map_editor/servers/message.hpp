#pragma once

#include "map_keys/map_scopes.hpp"
#include "server_config/server_config.hpp"

#include <string>
#include <variant>
#include <vector>

// The cloud sync and the servers the maps and folders show on.
namespace tarvex_ui::windows::map_editor::servers {

/// Wake the cloud sync now.
struct SyncNow {};
/// The sync engine was woken; nothing more to do.
struct SyncWoken {};
/// Open the dialog of the servers a map or folder shows on.
struct OpenServers {
    tarvex_records::map_keys::ScopeTarget target;
};
/// A server of the open servers dialog checked or unchecked.
struct ToggleServer {
    std::string server;
    bool checked = false;
};
/// The application's map scopes after a change of any window.
struct MapScopesChanged {
    tarvex_records::map_keys::MapScopes scopes;
};
/// The server folders of the home, as a task listed them.
struct ServersListed {
    std::vector<tarvex_records::server_config::ServerEntry> servers;
};

using ServersMessage =
    std::variant<SyncNow, SyncWoken, OpenServers, ToggleServer, MapScopesChanged, ServersListed>;

} // namespace tarvex_ui::windows::map_editor::servers
