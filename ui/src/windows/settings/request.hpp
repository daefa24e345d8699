#pragma once

#include "windows/settings/account/request.hpp"
#include "windows/settings/preferences/request.hpp"

#include <variant>

namespace tarvex_ui::windows::settings {

/// What the window asks of the application: its sections' requests, in one list.
namespace request {
using account::request::AccountInfoChanged;
using account::request::RefreshProfile;
using account::request::SignedIn;
using account::request::SignedOut;
using preferences::request::SettingsChanged;
/// The service rejected the session a call of the window was made with: the program is
/// signed out here too, without asking the service.
struct SessionRejected {};
} // namespace request

using Request =
    std::variant<request::SignedIn, request::SignedOut, request::AccountInfoChanged,
                 request::RefreshProfile, request::SettingsChanged, request::SessionRejected>;

} // namespace tarvex_ui::windows::settings
