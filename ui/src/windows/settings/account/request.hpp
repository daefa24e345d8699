#pragma once

#include "cloud_api/account_client.hpp"

#include <variant>

namespace tarvex_ui::windows::settings::account {

namespace cloud_api = tarvex_cloud::cloud_api;

/// What the section asks of the application: the account is the application's to keep.
namespace request {
struct SignedIn {
    cloud_api::AuthSession session;
};
struct SignedOut {
    /// Every session of the account, not only this one.
    bool everywhere = false;
};
struct AccountInfoChanged {
    cloud_api::UserProfile profile;
};
struct RefreshProfile {};
} // namespace request

using Request = std::variant<request::SignedIn, request::SignedOut, request::AccountInfoChanged,
                             request::RefreshProfile>;

} // namespace tarvex_ui::windows::settings::account
