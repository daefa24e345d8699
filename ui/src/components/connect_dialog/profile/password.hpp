#pragma once

#include "components/connect_dialog/message.hpp"
#include "models/credential_entries.hpp"
#include "task/task.hpp"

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
store_profile_password(const tarvex_core::models::SecretContext& context, std::string_view server,
                       std::string_view profile, std::string_view password,
                       std::string_view send_on_connect);

/// Where the profile's password is kept, none when it has none. Blocks like the above.
[[nodiscard]] std::optional<PasswordStorage>
saved_password_storage(const tarvex_core::models::SecretContext& context, std::string_view server,
                       std::string_view profile);

/// Empties the password input and closes it.
void clear_password_input(State& modal);

using PasswordTask = tarvex_toolkit::task::Task<Message>;

/// `store_profile_password` in the background, answering `PasswordStored`.
[[nodiscard]] PasswordTask task_store_profile_password(ConnectServices services, ProfileRef profile,
                                                       std::string password,
                                                       std::string send_on_connect);
/// `saved_password_storage` in the background, answering `SavedPasswordChecked`.
[[nodiscard]] PasswordTask task_check_saved_password(ConnectServices services, ProfileRef profile);
/// Deletes the profile's stored password, answering `StoredPasswordCleared` with the failure's
/// text, if any.
[[nodiscard]] PasswordTask task_clear_stored_password(ConnectServices services, ProfileRef profile);
/// Asks the credential store for an entry no one has, answering `CredentialStoreProbed`:
/// "no entry" means it works.
[[nodiscard]] PasswordTask task_probe_credential_store(ConnectServices services);

} // namespace tarvex_ui::components::connect_dialog::profile
