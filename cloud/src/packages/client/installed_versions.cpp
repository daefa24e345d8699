/*
 * Gathers registry facts about one package version: its dependency closure, the version list and
 * details, or just the permissions an update would carry. Both functions resolve first and fail if
 * that fails, then fold the closure through the same PlanLookups, so repeated dependencies are
 * asked for once.
 */
#include "packages/client/installed_versions.hpp"

#include "packages/client/registry_calls.hpp"
#include "uuid/uuid.hpp"

namespace tarvex_cloud::packages::client {

// The client is copied into the lookups because the list and detail requests below use it
// directly. A failed version list fails the whole load.
CloudTask<InstalledVersionInfo> load_installed_version_info(PackageApiClient client,
                                                            std::string owner, std::string name,
                                                            std::optional<std::string> version) {
    PlanLookups lookups(client);
    auto resolved = co_await lookups.resolve(std::move(owner), std::move(name), std::move(version));
    if (!resolved) co_return std::unexpected(resolved.error());
    InstalledVersionInfo info{.resolved = std::move(*resolved)};
    info.closure = co_await collect_dependency_closure(lookups, info.resolved);
    const std::string id = tarvex_platform::uuid::format_uuid(info.resolved.package_id);
    auto listed = co_await packages_list_versions_request(client, id);
    if (!listed) co_return std::unexpected(listed.error());
    for (const script_packages::VersionListItem& item : *listed) {
        // Yanked versions stay in this list, unlike in the planner's choice.
        if (!item.deleted) info.versions.push_back(item.version);
    }
    // Details are optional: on failure the field keeps its default and the rest is still returned.
    if (auto detail = co_await packages_get_detail(client, id)) info.detail = std::move(*detail);
    co_return info;
}

CloudTask<CheckedUpdate> check_package_update(PackageApiClient client, std::string owner,
                                              std::string name,
                                              std::optional<std::string> version) {
    PlanLookups lookups(std::move(client));
    auto resolved = co_await lookups.resolve(std::move(owner), std::move(name), std::move(version));
    if (!resolved) co_return std::unexpected(resolved.error());
    CheckedUpdate checked{.resolved = std::move(*resolved)};
    DependencyClosure closure = co_await collect_dependency_closure(lookups, checked.resolved);
    // Notes about dependencies that could not be looked up are dropped here with the rest of the
    // closure.
    checked.permissions = std::move(closure.permissions);
    co_return checked;
}

} // namespace tarvex_cloud::packages::client
