#pragma once

#include "components/connect_dialog/profile/state.hpp"
#include "components/connect_dialog/records.hpp"
#include "components/connect_dialog/server/state.hpp"
#include "components/connect_dialog/services.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

/// The connect dialog: the server list, the selected server's profiles and the two forms.
struct State {
    std::vector<ServerEntry> servers;
    std::optional<std::string> selected_server;
    /// The server list is being read off the GUI thread; until it arrives the dialog shows
    /// no list and no invitation to add a first server.
    bool loading_servers = false;
    std::optional<std::string> loading_profiles_for;
    /// Per server, its profiles sorted by name; no entry: not loaded (or the load failed).
    std::map<std::string, std::vector<ProfileEntry>> profiles;
    // Spelled in full: a bare `server::` here would change meaning once the member exists.
    connect_dialog::server::State server;
    connect_dialog::profile::State profile;
    ConnectServices services;
};

/// The listed server named `name`, or null.
[[nodiscard]] const ServerEntry* server_named(const State& modal, std::string_view name);
[[nodiscard]] ServerEntry* server_named(State& modal, std::string_view name);
/// The loaded profiles of `server`, or null when they are not loaded.
[[nodiscard]] const std::vector<ProfileEntry>* profiles_of(const State& modal,
                                                           const std::string& server);
[[nodiscard]] std::vector<ProfileEntry>* profiles_of(State& modal, const std::string& server);

} // namespace tarvex_ui::components::connect_dialog
