#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "cloud_api/cloud_error.hpp"
#include "script_packages/package_names.hpp"
#include "script_packages/resolved_package.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The cloud package registry as the package provider uses it: the resolve request and the
// plain download of module bodies, every answer checked before anything of it is used.

namespace tarvex_cloud::packages::client {

using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;

/// The registry client: a cloud client of its own type, over the one request path. Copies
/// share the HTTP client's connections, the credential and the upgrade-notice cell.
struct PackageApiClient : tarvex_cloud::cloud_api::CloudApiClient {};

/// A client for `base_url` (every trailing "/" cut) over the program's transport, sharing
/// `credentials`, with an upgrade-notice cell of its own.
[[nodiscard]] PackageApiClient
package_api_client_new(std::string_view base_url,
                       tarvex_cloud::cloud_api::CredentialSlot credentials);

/// Whether a registry answer may be used: a strict semantic version, modules with content
/// hashes of 64 hex digits (one "sha256-" prefix allowed), subpaths of plain "/"-separated
/// segments (none empty, none "." or "..", no backslash) and https content URLs (http only to
/// this machine). The failure is a serialization error naming the first bad member.
[[nodiscard]] CloudResult<void>
check_resolved_package(const tarvex_records::script_packages::ResolvedPackageWire& wire);

/// Asks the registry which version of owner/name to load: GET "/packages/resolve" with
/// "owner", "name" and "version" (`version`, a version or a requirement, or "latest" when
/// none), carrying the credential when one is stored. The answer is checked by
/// `check_resolved_package`.
[[nodiscard]] boost::asio::awaitable<
    CloudResult<tarvex_records::script_packages::ResolvedPackageWire>>
packages_resolve(PackageApiClient client, std::string owner, std::string name,
                 std::optional<std::string> version);

/// Whether `body`'s SHA-256 is `expected`: leading "sha256-" prefixes dropped, hex digits
/// compared ignoring case.
[[nodiscard]] bool content_hash_matches(std::string_view expected, std::string_view body);

/// A failed module download; `integrity_mismatch` tells a body whose digest differs from the
/// announced hash from every other failure.
struct ModuleFetchError {
    CloudError error;
    bool integrity_mismatch = false;
};

/// The module body at `content_url` exactly as received, accepted when its SHA-256 is
/// `integrity` (`content_hash_matches`), else `Serialization` ("package module integrity
/// mismatch: expected <integrity>, got <digest>"). Sent as it is, without the credential, the
/// answer's upgrade notice not recorded; only an https URL, or http to this machine, is
/// fetched. With `byte_size` above zero the body is read no further than that: a longer one
/// fails as a mismatch. A failed status is `cloud_error_from_code` of it and "failed to fetch
/// package module body", the body unread.
[[nodiscard]] boost::asio::awaitable<CloudResult<std::string>>
packages_fetch_module(PackageApiClient client, std::string content_url, std::string integrity,
                      std::uint64_t byte_size = 0);

/// `packages_fetch_module` for a module the provider loads as text: the body must also be
/// UTF-8, and a mismatch is told apart from every other failure.
[[nodiscard]] boost::asio::awaitable<std::expected<std::string, ModuleFetchError>>
packages_fetch_module_text(PackageApiClient client, std::string content_url,
                           std::string content_hash, std::uint64_t byte_size = 0);

} // namespace tarvex_cloud::packages::client
