/*
 * Selects the credential store at compile time: Windows builds get the Credential Manager and
 * ignore the time-out, others the Secret Service bounded by it.
 */
#include "credentials/system_credential_store.hpp"

#ifdef _WIN32
#include "credentials/windows_credential_store.hpp"
#else
#include "credentials/secret_service_store.hpp"
#endif

namespace tarvex_platform::credentials {

std::unique_ptr<CredentialStore> make_system_credential_store(SystemStoreOptions options) {
#ifdef _WIN32
    (void)options;
    return make_windows_credential_store();
#else
    return make_secret_service_store(options.timeout);
#endif
}

} // namespace tarvex_platform::credentials
