#pragma once

#include "app/session_records.hpp"
#include "app/window_update.hpp"
#include "cloud_account/account.hpp"
#include "element/element.hpp"
#include "session/config/server_config.hpp"
#include "subscription/subscription.hpp"
#include "window/window_id.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tarvex_ui::windows::automations {

using tarvex_toolkit::window::WindowId;

/// An automations window, bound to one server and the session it was opened from. Its pages
/// (aliases, triggers, hotkeys, packages) come later; for now it names what it is for.
struct State {
    WindowId id{};
    std::string server_name;
    app::SessionId session = 0;
    cloud_account::CloudAccountHandle cloud;
    /// None when the session's `server.json` could not be read, or the session is gone.
    std::optional<tarvex_core::session::config::ServerConfig> config;
    bool advanced_scripting_features = false;
    bool loaded = false;
};

/// The server's automations were read.
struct Loaded {};
/// Start-up steps the application sends when the window opens.
struct ReadInstalledPackages {};
struct ListScriptModules {};
struct ListLocalPackages {};
struct RefreshAccount {};
struct QueryPackageService {};
/// The user asked every session of this server to reload its automations.
struct ReloadSessionsPressed {};

using Message = std::variant<Loaded, ReadInstalledPackages, ListScriptModules, ListLocalPackages,
                             RefreshAccount, QueryPackageService, ReloadSessionsPressed>;

/// What an automations window asks of the application.
namespace request {
/// Every session of the server reloads its automations.
struct ReloadSessions {
    std::string server_name;
};
} // namespace request

using Request = std::variant<request::ReloadSessions>;

using Update = app::WindowUpdate<Message, Request>;

/// The window's first message, after reading the server's automations.
[[nodiscard]] Message automations_window_load(const State& state);

/// The start-up messages the application sends after the first one, in order.
[[nodiscard]] std::vector<Message> startup_messages();

[[nodiscard]] Update automations_window_update(State& state, Message message);

[[nodiscard]] tarvex_toolkit::element::Element<Message> automations_window_view(const State& state);

[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
automations_window_subscription(const State& state);

} // namespace tarvex_ui::windows::automations
