/*
 * Lists what can happen in the account section: typing, button presses and the answers of service
 * calls. A request message such as `VerifyRequested` starts a task, whose outcome comes back as
 * its own message such as `Verified`, holding either the value or the error.
 */
#pragma once

#include "cloud_api/account_client.hpp"
#include "windows/settings/account/request.hpp"
#include "windows/settings/account/state.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tarvex_ui::windows::settings::account {

// No address returns to the e-mail form. An empty one opens the code step, which then asks for the
// address.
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
    cloud::CloudResult<cloud_api::AuthSession> result;
};
struct ResendRequested {};
// Kept apart from `EmailCodeSent` because it only reports the outcome and leaves the current step
// as it is.
struct CodeResent {
    cloud::CloudResult<void> result;
};
struct NicknameInput {
    std::string text;
};
struct SaveNicknameRequested {};
struct NicknameSaved {
    cloud::CloudResult<cloud_api::UserProfile> result;
};
struct EditNickname {
    bool on = false;
};
struct RefreshAccount {};
struct SignOut {};
struct SignOutEverywhereToggled {
    bool on = false;
};
/// How ending the session (or every session) at the service went, after the local sign-out.
struct SignOutFinished {
    cloud_api::SignOutEverywhereReport report;
};

using Message = std::variant<SetPendingAddress, EmailInput, EmailCodeRequested, EmailCodeSent,
                             CodeInput, VerifyRequested, Verified, ResendRequested, CodeResent,
                             NicknameInput, SaveNicknameRequested, NicknameSaved, EditNickname,
                             RefreshAccount, SignOut, SignOutEverywhereToggled, SignOutFinished>;

} // namespace tarvex_ui::windows::settings::account
