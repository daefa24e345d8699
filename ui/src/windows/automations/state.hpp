#pragma once

#include "account/client/cloud_api_client.hpp"
#include "app/session_records.hpp"
#include "server_config/server_config.hpp"
#include "window/window_id.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::automations {

using tarvex_toolkit::window::WindowId;

/// An automations window, bound to one server and the session it was opened from. Its pages
/// (aliases, triggers, hotkeys, packages) come later; for now it names what it is for.
struct State {
    WindowId id{};
    std::string server_name;
    app::SessionId session = 0;
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    /// None when the session's `server.json` could not be read, or the session is gone.
    std::optional<tarvex_records::server_config::ServerConfig> config;
    bool advanced_scripting_features = false;
    bool loaded = false;
};

} // namespace tarvex_ui::windows::automations
