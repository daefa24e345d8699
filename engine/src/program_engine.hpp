#pragma once

#include "engine.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_cloud::packages::client {
struct PackageApiClient;
}

namespace tarvex_engine {

/// Keeps the program's one TypeScript tooling, started at boot, for every session's engine;
/// null gives it up (at exit, after the sessions have ended). Any thread.
void set_program_tooling(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);
[[nodiscard]] std::shared_ptr<tarvex_jsrt::typescript::Tooling> program_tooling();

/// Keeps the cloud package registry client every session's packages come from, made at boot
/// over the cloud account's credential and upgrade notice; null gives it up. Any thread.
void set_program_package_client(
    std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> client);
[[nodiscard]] std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient>
program_package_client();

/// Keeps the credential store every session reads its packages' secret parameters from, made at
/// boot; null gives it up. Any thread.
void set_program_secret_store(SecretStore store);
[[nodiscard]] SecretStore program_secret_store();

/// Asks the program's package registry about one of `server`'s enabled cloud packages under
/// `home`, as a session's load of its packages would, and notes whether it answered: a reload
/// asks first, so that a registry that does not answer costs the wait while the sessions still
/// run their packages, and their loads then take this device's copies at once. Does nothing
/// without a client or such a package. Blocks for as long as the client waits: call it from a
/// worker thread.
void ask_package_registry(const std::filesystem::path& home, std::string_view server);

/// How the program builds a session's engine: the entry modules, the program's tooling, the
/// program's package registry client and secret store, and no further extensions.
[[nodiscard]] EngineConfig program_engine_config();

} // namespace tarvex_engine
