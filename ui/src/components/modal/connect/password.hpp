#pragma once

#include "components/modal/connect/connect_modal.hpp"
#include "models/credential_entries.hpp"

#include <string_view>

namespace tarvex_ui::components::modal::connect {

/// Keeps the typed password of a just saved profile, or drops the stored one, to match its
/// auto-login text: with "$PASSWORD" and a typed password it goes to the credential store (a
/// scrambled fallback file when the store is unusable); with "$PASSWORD" and a blank input
/// the stored password stays; without "$PASSWORD" any stored password is deleted. Failures
/// are logged, never shown: the profile is saved already. Ends with `clear_password_input`.
/// Blocks on the store and the disk: give it a context built for this call.
void store_profile_password(ConnectModal& modal, const tarvex_core::models::SecretContext& context,
                            std::string_view server, std::string_view profile,
                            std::string_view send_on_connect);

/// Empties the password input and closes it.
void clear_password_input(ConnectModal& modal);

} // namespace tarvex_ui::components::modal::connect
