#pragma once

#include "packages/client/package_api_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>

// An install's copy of what it installs: each package at the version its consent showed, and
// every registry dependency that version reaches, fetched into the package cache before the
// lock names them. A session then runs them from there when the registry stops answering, and
// an install whose registry fails says so before anything is written.

namespace tarvex_cloud::packages::client {

/// What the lock records of one fetched package.
struct FetchedPackage {
    std::string version;
    /// As `resolved_package_integrity` gives it.
    std::string integrity;

    bool operator==(const FetchedPackage&) const = default;
};

/// Resolves owner/name at exactly `version`, then every registry dependency it reaches at its
/// resolved version, and stores each one's module bodies (checked against their hashes) and
/// meta record in `cache_dir`; bodies the cache already holds verified are not fetched again.
/// Fails at the first look-up, fetch or cache write that fails; what was stored before stays
/// (the cache holds only verified bodies).
[[nodiscard]] boost::asio::awaitable<CloudResult<FetchedPackage>>
fetch_package_into_cache(PackageApiClient client, std::string owner, std::string name,
                         std::string version, std::filesystem::path cache_dir);

} // namespace tarvex_cloud::packages::client
