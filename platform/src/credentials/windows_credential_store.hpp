#pragma once

#include "credentials/credential_store.hpp"

#include <memory>

namespace tarvex_platform::credentials {

#ifdef _WIN32
/// A store on the Windows Credential Manager. An entry is a generic credential of the current
/// user whose target name is the service name, the user name and each part, every piece with
/// "%" and ":" escaped and joined by ":", so no two names share a target. The secret is kept as
/// its UTF-8 bytes, at most 2560 of them as the Credential Manager allows.
[[nodiscard]] std::unique_ptr<CredentialStore> make_windows_credential_store();
#endif

} // namespace tarvex_platform::credentials
