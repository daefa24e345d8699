#pragma once

#include "json/value.hpp"
#include "packages/client/package_api_client.hpp"
#include "packages/client/publish_files.hpp"
#include "packages/client/publish_lock.hpp"
#include "packages/records/publishing.hpp"

#include <optional>
#include <string>
#include <vector>

// Sending one version to the registry: begin with the version's whole description, upload
// the bodies the registry asks for by content hash, finalize. A version exists only once
// finalized; a failure leaves at most an unfinished begin, which the next begin replaces.

namespace tarvex_cloud::packages::client {

/// What a version is made of.
struct VersionUpload {
    std::string package_id;
    std::string version;
    tarvex_platform::json::Value manifest;
    std::vector<PublishModule> modules;
    std::vector<ResolvedDependency> dependencies;
    std::optional<std::string> readme;
};

/// The body begin and finalize carry: "version", "manifest", "modules" (subpath, content
/// hash, byte size, media type, entry flag), "dependencies" and "readme" (null for none).
[[nodiscard]] tarvex_platform::json::Value version_body(const VersionUpload& upload);

/// Begin, each upload in the registry's order, finalize; the first failure ends it. Begin and
/// finalize carry the credential, which they require; an upload goes to its own https address
/// (http only to this machine) with its own headers and never with the credential.
[[nodiscard]] cloud_api::CloudTask<records::PublishedVersionView>
publish_version_upload(PackageApiClient client, VersionUpload upload);

} // namespace tarvex_cloud::packages::client
