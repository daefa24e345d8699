#pragma once

#include "packages/client/package_api_client.hpp"

#include <string>
#include <vector>

// Locking a package's dependencies to the exact versions published now: a version records
// them, and users get newer ones only with a newer version of the package.

namespace tarvex_cloud::packages::client {

/// One dependency at the version it was locked to.
struct ResolvedDependency {
    std::string owner_nickname;
    std::string name;
    /// As written in the manifest; "*" when it gave none.
    std::string range;
    std::string resolved_version;

    bool operator==(const ResolvedDependency&) const = default;
};

struct DependencyLock {
    /// In manifest order.
    std::vector<ResolvedDependency> dependencies;
    /// One line per dependency whose range keeps a newer published version out.
    std::vector<std::string> range_advice;
};

/// Resolves each "tarvex://" entry of `dependencies` (other texts are left out) and locks it to
/// the highest published version its range admits, yanked and deleted ones left out: two
/// requests each, the resolve and the version list. Fails with "lock dependency o/n: " and the
/// registry's error, "dependency o/n has an invalid range R: ..." or "no published version of
/// o/n satisfies R".
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<DependencyLock>>
lock_dependencies(PackageApiClient client, std::vector<std::string> dependencies);

/// The reference a publish result names a locked dependency by: "tarvex://owner/name".
[[nodiscard]] std::string dependency_reference(const ResolvedDependency& dependency);

} // namespace tarvex_cloud::packages::client
