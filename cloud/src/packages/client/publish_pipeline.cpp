/*
 * Runs a whole publish as one coroutine, with the cheap local checks ahead of the first request.
 * The package is created and its description synced next, then typings, dependency lock and
 * interop warnings are gathered, and the upload comes last. A failure after the create step undoes
 * nothing, so the package and its new description stay even when locking fails. Results collect in
 * `outcome`, while the modules and locked dependencies are moved into the upload at the end.
 */
#include "packages/client/publish_pipeline.hpp"

#include "packages/client/publish_lock.hpp"
#include "packages/client/publish_upload.hpp"
#include "packages/client/registry_calls.hpp"
#include "settings/account.hpp"

namespace tarvex_cloud::packages::client {

using tarvex_platform::Error;
using tarvex_platform::Result;

boost::asio::awaitable<Result<PublishOutcome>>
package_publish_task(PublishSetup setup, std::string server, std::string package) {
    auto loaded = load_publishable_package(setup.home, server, package);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));
    // A load without an error can still find nothing, which gets its own message.
    if (!*loaded) co_return std::unexpected(Error("no local package named " + package));
    // `local` and `manifest` refer into `loaded`, which has to stay alive and unmoved until the
    // end; what the calls below consume is therefore copied out first.
    const tarvex_records::script_packages::LocalPackage& local = **loaded;
    const auto& manifest = local.manifest;
    if (auto stop = publish_stop_text(manifest)) co_return std::unexpected(Error(*stop));
    auto manifest_value = publish_manifest_value(manifest);
    if (!manifest_value) co_return std::unexpected(std::move(manifest_value.error()));
    const std::string entry = publish_entry_subpath(manifest);

    std::string name = package;
    std::string description = manifest.description;
    auto summary = co_await packages_create(setup.client, std::move(name), std::move(description));
    if (!summary) {
        co_return std::unexpected(
            Error("create package namespace: " + cloud_api::cloud_error_text(summary.error())));
    }
    std::string package_id = tarvex_platform::uuid::format_uuid(summary->id);
    // The create call may answer with a package that already existed, carrying an older
    // description. Equal texts save the request.
    if (summary->description != manifest.description) {
        std::string id = package_id;
        // `visibility` stays unset, so publishing does not change whether the package is public.
        PackageUpdate update{.description = manifest.description};
        auto updated = co_await packages_update(setup.client, std::move(id), std::move(update));
        if (!updated) {
            co_return std::unexpected(Error("update package description: " +
                                            cloud_api::cloud_error_text(updated.error())));
        }
    }

    PublishOutcome outcome;
    std::vector<PublishModule> modules = publish_modules(local.files, entry);
    // Has to run before `modules` is moved into the upload.
    PublishTypings typings =
        co_await add_generated_typings(setup.generate_typings, local.files, modules);
    outcome.typings_notes = std::move(typings.notes);
    outcome.typings_count = typings.count;

    std::vector<std::string> dependencies = manifest.dependencies;
    auto lock = co_await lock_dependencies(setup.client, std::move(dependencies));
    if (!lock) co_return std::unexpected(std::move(lock.error()));
    // The references are copied out here because the upload below takes `lock->dependencies`
    // itself.
    for (const ResolvedDependency& dependency : lock->dependencies)
        outcome.dependency_refs.emplace_back(dependency_reference(dependency),
                                             dependency.resolved_version);
    outcome.range_advice = std::move(lock->range_advice);

    std::optional<std::string> owner;
    // Without a loaded account `owner` stays empty and the publish goes on.
    if (auto account = tarvex_records::settings::account_info_load(setup.home)) {
        owner = account->nickname;
    }
    std::string package_name = package;
    outcome.interop_warnings =
        co_await interop_check_warnings(setup.scan_interop, setup.client, local.files, entry,
                                        std::move(owner), std::move(package_name));

    // From here on `package_id`, `modules`, the manifest value and the locked dependencies are
    // moved from. The error text below takes the version from `manifest`, which is untouched.
    VersionUpload upload{.package_id = std::move(package_id),
                         .version = manifest.version,
                         .manifest = std::move(*manifest_value),
                         .modules = std::move(modules),
                         .dependencies = std::move(lock->dependencies),
                         .readme = local.readme};
    auto published = co_await publish_version_upload(setup.client, std::move(upload));
    if (!published) {
        co_return std::unexpected(Error("publish version " + manifest.version + ": " +
                                        cloud_api::cloud_error_text(published.error())));
    }
    outcome.version = std::move(published->version);
    co_return outcome;
}

} // namespace tarvex_cloud::packages::client
