#pragma once

#include "credentials/credential_store.hpp"

#include <chrono>
#include <memory>

namespace tarvex_platform::credentials {

#ifndef _WIN32
/// A store on the Secret Service of the D-Bus session bus (GNOME Keyring, KWallet and the like),
/// through libsecret. An entry is an item of the default collection whose attributes are the
/// service name, the user name, the number of parts and each part, so the parts never run
/// into one another. Each call opens its own connection to the service and gives up after
/// `timeout`; with no session bus, or no service on it, calls fail at once with "credential
/// store unavailable".
[[nodiscard]] std::unique_ptr<CredentialStore>
make_secret_service_store(std::chrono::milliseconds timeout);
#endif

} // namespace tarvex_platform::credentials
