/*
 * Reads the server list and the first server's profiles in one background job, so both arrive in a
 * single message and the first server can be shown without a second load.
 */
#include "components/connect_dialog/tasks.hpp"

#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"

#include <utility>
#include <vector>

namespace tarvex_ui::components::connect_dialog {

Task task_load_servers(ConnectServices services) {
    return tarvex_toolkit::task::perform(
        "task_load_servers",
        [services = std::move(services)] {
            ServersLoaded loaded{.servers = std::vector<ServerEntry>{}, .first_profiles = {}};
            auto home = home_dir(services);
            if (!home) {
                loaded.servers = std::unexpected(std::move(home.error()));
                return loaded;
            }
            loaded.servers = tarvex_records::server_config::list_server_dirs(*home);
            if (loaded.servers && !loaded.servers->empty()) {
                // `on_servers_loaded` files these under its own `servers.front()`, so the list
                // must keep this order on the way; with no servers, `first_profiles` stays empty.
                loaded.first_profiles = tarvex_records::server_config::list_server_profiles(
                    *home, loaded.servers->front().name);
            }
            return loaded;
        },
        [](ServersLoaded loaded) { return Message(std::move(loaded)); },
        tarvex_toolkit::task::Pool::Blocking);
}

} // namespace tarvex_ui::components::connect_dialog
