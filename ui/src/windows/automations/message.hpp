#pragma once

#include <string>
#include <variant>

namespace tarvex_ui::windows::automations {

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

} // namespace tarvex_ui::windows::automations
