#pragma once

#include "log_transcript.hpp"
#include "models/credential_entries.hpp"
#include "testing/fake_credential_store.hpp"

#include <filesystem>

namespace tarvex_core::fixtures {

/// A context on `store` with the home folder `home` and the built-in fallback key.
inline models::SecretContext secret_context(tarvex_platform::credentials::CredentialStore& store,
                                            const std::filesystem::path& home) {
    return models::SecretContext{.store = store, .home = home, .key = models::FallbackKey()};
}

} // namespace tarvex_core::fixtures
