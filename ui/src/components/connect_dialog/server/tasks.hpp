#pragma once

#include "components/connect_dialog/tasks.hpp"
#include "error/error.hpp"

#include <filesystem>
#include <string>

namespace tarvex_ui::components::connect_dialog::server {

using tarvex_records::server_config::ServerConfig;

/// Makes the server `name` below `home`: its folder, the subfolders and `server.json`. Fails
/// for a name that is not letters, digits, "_" and "-" (or is one the program keeps for
/// itself), an invalid configuration, or anything already at the folder's place; nothing is
/// rolled back after the folder was made.
[[nodiscard]] tarvex_platform::Result<ServerEntry>
create_server(const std::filesystem::path& home, const std::string& name, ServerConfig config);

/// Removes the server's folder with everything in it. A missing folder is no failure (a line
/// on standard output); a file in its place is.
[[nodiscard]] tarvex_platform::Result<std::string> delete_server(const std::filesystem::path& home,
                                                                 const std::string& name);

/// Background tasks answering with `ServerCreated`, `ServerUpdated` and `ServerDeleted`; the
/// text of a failure is its outermost message.
[[nodiscard]] Task task_save_server(ConnectServices services, std::string name,
                                    ServerConfig config);
[[nodiscard]] Task task_update_server(ConnectServices services, std::string name,
                                      ServerConfig config);
[[nodiscard]] Task task_delete_server(ConnectServices services, std::string name);

} // namespace tarvex_ui::components::connect_dialog::server
