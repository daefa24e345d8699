#pragma once

#include "credentials/credential_store.hpp"
#include "credentials/limits.hpp"

#include <chrono>
#include <memory>

namespace tarvex_platform::credentials {

struct SystemStoreOptions {
    /// How long one operation may wait for the store before it counts as unavailable. Only the
    /// Secret Service can keep a caller waiting; the Windows store answers at once.
    std::chrono::milliseconds timeout = kSecretServiceTimeout;
};

/// The operating system's credential store: the Secret Service (through libsecret) on Linux,
/// the Windows Credential Manager on Windows. Making it never fails; a store that cannot be
/// reached shows as a `Failure` whose description says "credential store unavailable".
[[nodiscard]] std::unique_ptr<CredentialStore>
make_system_credential_store(SystemStoreOptions options = {});

} // namespace tarvex_platform::credentials
