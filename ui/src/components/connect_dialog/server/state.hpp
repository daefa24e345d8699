#pragma once

#include "components/connect_dialog/records.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::components::connect_dialog::server {

/// The texts of the server form's inputs.
struct ServerForm {
    std::string name;
    std::string host;
    std::string port;
    bool operator==(const ServerForm&) const = default;
};

/// The server form: what it is doing (none while it is closed), what is typed in it and the
/// error it shows.
struct State {
    std::optional<ServerCrudAction> action;
    ServerForm form;
    std::optional<std::string> error;
};

} // namespace tarvex_ui::components::connect_dialog::server
