#pragma once

#include <string>
#include <variant>

namespace tarvex_ui::windows::automations {

/// What an automations window asks of the application.
namespace request {
/// Every session of the server reloads its automations.
struct ReloadSessions {
    std::string server_name;
};
/// Opens a web link in the desktop's browser.
struct OpenWebLink {
    std::string url;
};
/// The window closes, its unsaved edits given up.
struct CloseWindow {};
} // namespace request

using Request = std::variant<request::ReloadSessions, request::OpenWebLink, request::CloseWindow>;

} // namespace tarvex_ui::windows::automations
