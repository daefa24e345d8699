#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "cloud_api/cloud_error.hpp"
#include "script_packages/package_names.hpp"
#include "script_packages/resolved_package.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/awaitable.hpp>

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

/// Asks the registry which version of owner/name to load: `version` (a version or a
/// requirement) or "latest". The answer is checked by `check_resolved_package`.
[[nodiscard]] boost::asio::awaitable<
    CloudResult<tarvex_records::script_packages::ResolvedPackageWire>>
packages_resolve_request(PackageApiClient client, std::string owner, std::string name,
                         std::optional<std::string> version);

/// Every published version of the package `package_id`, yanked and deleted ones included.
[[nodiscard]] boost::asio::awaitable<
    CloudResult<std::vector<tarvex_records::script_packages::VersionListItem>>>
packages_list_versions(PackageApiClient client, tarvex_platform::uuid::Uuid package_id);

/// Whether `body`'s SHA-256 is `expected`: leading "sha256-" prefixes dropped, hex digits
/// compared ignoring case.
[[nodiscard]] bool content_hash_matches(std::string_view expected, std::string_view body);

/// A failed module download; `integrity_mismatch` tells a body whose digest differs from the
/// announced hash from every other failure.
struct ModuleFetchError {
    CloudError error;
    bool integrity_mismatch = false;
};

/// The body at `content_url` as UTF-8 text, its digest checked against `content_hash`. Sent
/// without the credential.
[[nodiscard]] boost::asio::awaitable<std::expected<std::string, ModuleFetchError>>
packages_fetch_module_text(PackageApiClient client, std::string content_url,
                           std::string content_hash);

} // namespace tarvex_cloud::packages::client
