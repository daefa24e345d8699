#pragma once

#include "windows/settings/account/message.hpp"
#include "windows/window_update.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::windows::settings::account {

using Update = WindowUpdate<Message, Request>;

/// Handles one message. One account request runs at a time; a sign-in, a sign-out and a new
/// nickname are requests to the application, which keeps the account.
[[nodiscard]] Update account_update(State& state, Message message);

/// "Enter a nickname." for a blank one, the rule for one that breaks it; none for a valid one.
[[nodiscard]] std::optional<std::string> validate_nickname(std::string_view nickname);

} // namespace tarvex_ui::windows::settings::account
