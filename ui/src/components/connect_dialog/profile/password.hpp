#pragma once

#include "components/connect_dialog/profile/state.hpp"
#include "record_files/credential_entries.hpp"

#include <optional>
#include <string_view>

namespace tarvex_ui::components::connect_dialog::profile {

/// Keeps the typed password of a just saved profile, or drops the stored one, to match its
/// auto-login text: with "$PASSWORD" and a typed password it goes to the credential store (a
/// scrambled fallback file when the store is unusable); with "$PASSWORD" and a blank input
/// the stored password stays; without "$PASSWORD" any stored password is deleted. Failures
/// are logged, never shown: the profile is saved already. Returns where a password was
/// written, none when none was. Blocks on the store and the disk: call it from a task.
[[nodiscard]] std::optional<PasswordStorage>
store_profile_password(const tarvex_records::record_files::SecretContext& context,
                       std::string_view server, std::string_view profile, std::string_view password,
                       std::string_view send_on_connect);

/// Where the profile's password is kept, none when it has none. Blocks like the above.
[[nodiscard]] std::optional<PasswordStorage>
saved_password_storage(const tarvex_records::record_files::SecretContext& context,
                       std::string_view server, std::string_view profile);

} // namespace tarvex_ui::components::connect_dialog::profile
