/*
 * Brings a package version and the packages it depends on into the local cache. A worklist of
 * owner, name and version triples starts with the requested package; each triple is resolved, its
 * dependencies are queued, and its module bodies and then its record are written. The first
 * failure ends the whole fetch, and whatever was stored by then stays in the cache. The caller
 * gets the version and integrity of the requested package only, not of its dependencies.
 */
#include "packages/client/install_fetch.hpp"

#include "script_packages/package_cache.hpp"
#include "script_packages/package_manifest.hpp"

#include <set>
#include <tuple>
#include <vector>

namespace tarvex_cloud::packages::client {
namespace {

namespace script_packages = tarvex_records::script_packages;
using script_packages::ResolvedPackageWire;

CloudError cache_failure(const tarvex_platform::Error& error) {
    return cloud_api::cloud_error_from_internal(error);
}

// The version's bodies and meta record, as the session's provider reads them back.
boost::asio::awaitable<CloudResult<void>> store_version(PackageApiClient client,
                                                        ResolvedPackageWire package,
                                                        std::filesystem::path cache_dir) {
    // Decoded before the loop, so a manifest that does not decode costs no download.
    auto manifest = script_packages::package_manifest_from_value(package.manifest);
    if (!manifest) co_return std::unexpected(cloud_api::cloud_error_from_decode(manifest.error()));
    script_packages::CachedResolution record{
        .version = package.version,
        .integrity = script_packages::resolved_package_integrity(package),
        .manifest = std::move(*manifest),
        .modules = {},
        .dependencies = package.dependencies};
    for (const script_packages::ResolvedModuleWire& module : package.modules) {
        auto key = script_packages::package_blob_key(module.content_hash);
        if (!key) {
            co_return std::unexpected(CloudError{CloudError::Serialization{
                "package module " + module.subpath + " has no usable content hash"}});
        }
        // Recorded before the cache check, so the record also names modules whose bodies need no
        // download.
        record.modules.push_back({module.subpath, module.content_hash});
        // Bodies are keyed by content hash, so a fetch repeated after a failure downloads only
        // what is still absent or does not verify.
        if (script_packages::package_blob_read_verified(cache_dir, *key)) continue;
        auto body = co_await packages_fetch_module_text(client, module.content_url,
                                                        module.content_hash, module.byte_size);
        if (!body) co_return std::unexpected(std::move(body.error().error));
        if (auto written = script_packages::package_blob_write(cache_dir, *key, *body); !written)
            co_return std::unexpected(cache_failure(written.error()));
    }
    // The record goes last: if a body fails to arrive, no record is written that names it.
    auto written = script_packages::write_cached_resolution(cache_dir, package.owner_nickname,
                                                            package.name, record);
    if (!written) co_return std::unexpected(cache_failure(written.error()));
    co_return CloudResult<void>{};
}

} // namespace

boost::asio::awaitable<CloudResult<FetchedPackage>>
fetch_package_into_cache(PackageApiClient client, std::string owner, std::string name,
                         std::string version, std::filesystem::path cache_dir) {
    using Triple = std::tuple<std::string, std::string, std::string>;
    std::optional<FetchedPackage> root;
    // Ends cycles and repeated work. If A needs B and C, and both need D 1.0, D is queued twice
    // but resolved once. Another version of D is a different triple and is fetched too.
    std::set<Triple> seen;
    std::vector<Triple> pending{{std::move(owner), std::move(name), std::move(version)}};
    while (!pending.empty()) {
        // Moved into locals first, since `pop_back` destroys the element.
        auto [next_owner, next_name, next_version] = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert({next_owner, next_name, next_version}).second) continue;
        std::optional<std::string> exact = std::move(next_version);
        auto resolved = co_await packages_resolve(client, std::move(next_owner),
                                                  std::move(next_name), std::move(exact));
        if (!resolved) co_return std::unexpected(std::move(resolved.error()));
        // The dependencies and the root's integrity must be read before `store_version` takes
        // `resolved` by move.
        for (const script_packages::ResolvedDependency& dependency : resolved->dependencies) {
            // Such a dependency is not fetched, though it stays in the stored record's dependency
            // list.
            if (dependency.owner_nickname.empty()) continue;
            pending.emplace_back(dependency.owner_nickname, dependency.name,
                                 dependency.resolved_version);
        }
        // Only the first pass fills this, and that pass handles the requested package.
        if (!root) {
            root =
                FetchedPackage{.version = resolved->version,
                               .integrity = script_packages::resolved_package_integrity(*resolved)};
        }
        auto stored = co_await store_version(client, std::move(*resolved), cache_dir);
        if (!stored) co_return std::unexpected(std::move(stored.error()));
    }
    // `root` is set here, because the first pass either fills it or returns an error.
    co_return std::move(*root);
}

} // namespace tarvex_cloud::packages::client
