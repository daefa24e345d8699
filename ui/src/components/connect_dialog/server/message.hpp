#pragma once

#include "components/connect_dialog/records.hpp"

#include <string>
#include <variant>

namespace tarvex_ui::components::connect_dialog::server {

enum class ServerField { Name, Host, Port };

struct AddServer {};
struct EditServer {
    std::string server;
};
struct DeleteServer {
    std::string server;
};
struct ConfirmDeleteServer {
    std::string server;
};
struct ServerFieldChanged {
    ServerField field;
    std::string text;
};
struct SubmitServerForm {};
struct CancelServerForm {};
struct ServerCreated {
    Result<ServerEntry> server;
};
struct ServerUpdated {
    Result<ServerEntry> server;
};
struct ServerDeleted {
    Result<std::string> server;
};

/// What the server form reacts to: the buttons and inputs that add, edit and delete a server,
/// and the results of the tasks that write its folder.
using Message =
    std::variant<AddServer, EditServer, DeleteServer, ConfirmDeleteServer, ServerFieldChanged,
                 SubmitServerForm, CancelServerForm, ServerCreated, ServerUpdated, ServerDeleted>;

} // namespace tarvex_ui::components::connect_dialog::server
