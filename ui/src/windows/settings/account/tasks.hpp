#pragma once

#include "task/task.hpp"
#include "windows/settings/account/message.hpp"

#include <string>

namespace tarvex_ui::windows::settings::account {

using Task = tarvex_toolkit::task::Task<Message>;

/// Asks the service to e-mail `address` a sign-in code; answers `EmailCodeSent`.
[[nodiscard]] Task email_login_code(const cloud::CloudAccountHandle& cloud, std::string address);
/// Signs in with the code sent to `address`; answers `Verified`.
[[nodiscard]] Task verify_email(const cloud::CloudAccountHandle& cloud, std::string address,
                                std::string code);
/// Asks for a fresh code for `address`; answers `CodeResent`.
[[nodiscard]] Task resend_login_code(const cloud::CloudAccountHandle& cloud, std::string address);
/// Answers `NicknameSaved`.
[[nodiscard]] Task save_nickname(const cloud::CloudAccountHandle& cloud, std::string nickname);

} // namespace tarvex_ui::windows::settings::account
