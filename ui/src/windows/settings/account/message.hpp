#pragma once

#include "windows/settings/account/state.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tarvex_ui::windows::settings::account {

struct SetPendingAddress {
    std::optional<std::string> address;
};
struct EmailInput {
    std::string text;
};
struct EmailCodeRequested {};
struct EmailCodeSent {
    cloud::CloudResult<void> result;
};
struct CodeInput {
    std::string text;
};
struct VerifyRequested {};
struct Verified {
    cloud::CloudResult<cloud_records::AuthSession> result;
};
struct ResendRequested {};
struct CodeResent {
    cloud::CloudResult<void> result;
};
struct NicknameInput {
    std::string text;
};
struct SaveNicknameRequested {};
struct NicknameSaved {
    cloud::CloudResult<cloud_records::UserProfile> result;
};
struct EditNickname {
    bool on = false;
};
struct RefreshAccount {};
struct SignOut {};
struct SignOutEverywhereToggled {
    bool on = false;
};
/// How ending the session at the service went, after the local sign-out.
struct SignOutFinished {
    cloud::CloudResult<void> result;
};

using Message = std::variant<SetPendingAddress, EmailInput, EmailCodeRequested, EmailCodeSent,
                             CodeInput, VerifyRequested, Verified, ResendRequested, CodeResent,
                             NicknameInput, SaveNicknameRequested, NicknameSaved, EditNickname,
                             RefreshAccount, SignOut, SignOutEverywhereToggled, SignOutFinished>;

/// What the section asks of the application: the account is the application's to keep.
namespace request {
struct SignedIn {
    cloud_records::AuthSession session;
};
struct SignedOut {
    cloud::SignOutScope scope = cloud::SignOutScope::ThisSession;
};
struct AccountInfoChanged {
    cloud_records::UserProfile profile;
};
struct RefreshProfile {};
} // namespace request

using Request = std::variant<request::SignedIn, request::SignedOut, request::AccountInfoChanged,
                             request::RefreshProfile>;

} // namespace tarvex_ui::windows::settings::account
