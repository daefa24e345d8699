#pragma once

#include <optional>
#include <string>

namespace tarvex_records::settings {

/// Makes `user` the credential-store user name of the cloud session token for the rest of the
/// process. Only the first call counts; a later one logs a warning and changes nothing.
void set_keyring_user_override(std::string user);

/// The user name set by `set_keyring_user_override`, or nothing.
[[nodiscard]] std::optional<std::string> keyring_user_override();

} // namespace tarvex_records::settings
