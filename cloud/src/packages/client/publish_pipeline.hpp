#pragma once

#include "error/error.hpp"
#include "packages/client/package_api_client.hpp"
#include "packages/client/publish_checks.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Publishing a local package as a new version in the registry: one run, its requests one
// after the other, the first failure ending it.

namespace tarvex_cloud::packages::client {

/// What a publish made.
struct PublishOutcome {
    /// As the registry recorded it.
    std::string version;
    std::vector<std::string> typings_notes;
    /// ("tarvex://owner/name", locked version), in lock order.
    std::vector<std::pair<std::string, std::string>> dependency_refs;
    std::vector<std::string> range_advice;
    std::vector<std::string> interop_warnings;
    std::size_t typings_count = 0;
};

/// What a publish runs on: the registry, the home folder the package and the account are
/// read from, and the script runtime's two steps.
struct PublishSetup {
    PackageApiClient client;
    std::filesystem::path home;
    TypingsGenerator generate_typings;
    InteropScanner scan_interop;
};

/// Publishes `server`'s local package `package`: the manifest checked, the package made or
/// found under the signed-in owner and its description synced, declarations generated,
/// dependencies locked, the entry's interop handles checked, the version uploaded and
/// finalized. Only what the package walk keeps is sent: no link is followed, and the server's
/// parameter values and secrets are never read. A failure's `short_text` is what the user
/// sees: "no local package named P", the manifest's stop text, "create package namespace: ...",
/// "update package description: ...", a lock failure or "publish version V: ...".
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<PublishOutcome>>
package_publish_task(PublishSetup setup, std::string server, std::string package);

} // namespace tarvex_cloud::packages::client
