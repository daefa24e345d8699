/*
 * Runs the slow half of an install on worker tasks and edits the package lock to match. Planning
 * works on copies of the lock and the local manifests, and answers with a preview. Writing fetches
 * each registry package first, then makes all its lock edits inside one `package_lock_update`
 * call, so a failed fetch leaves the lock as it was. In that call `apply_install` must run before
 * `record_fetched`, which only fills in entries that already exist. Both tasks capture their
 * inputs by value and hand their outcome back as a message.
 */
#include "windows/automations/install/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "build/build_info.hpp"
#include "logging/log.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_cache.hpp"
#include "semver/version.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::install {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace plan = tarvex_cloud::packages::client;
using script_packages::LockedPackage;
constexpr logging::Target kInstallLog{"tarvex_ui::windows::automations::install"};
constexpr std::string_view kLocalPackagesOwner = "local";

// Searches by specifier and appends a fresh entry when none matches; `added` tells the caller
// which happened. The reference points into `lock.packages`, so a later call that appends can
// leave it dangling: finish with one entry before asking for the next.
LockedPackage& entry_in(script_packages::SharedPackageLock& lock, const std::string& specifier,
                        bool& added) {
    const auto found = std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
    added = found == lock.packages.end();
    if (!added) return *found;
    return lock.packages.emplace_back(LockedPackage{.specifier = specifier});
}

// One package to download: the specifier keys the result, the name goes into a failure message,
// and the version is the exact one the preview showed.
struct Fetching {
    std::string specifier;
    std::string name;
    std::string version;
};

// The registry packages the install writes: the package, then each requirement it brings that
// is not installed already. Local ones are their folders.
std::vector<Fetching> fetched_by_install(const InstallPreview& preview) {
    // The chosen package goes first, so it is also the first one fetched.
    std::vector<Fetching> fetching{{preview.specifier, preview.name, preview.version}};
    for (const plan::PlannedPackage& required : preview.also_installs) {
        if (!required.already_installed)
            fetching.push_back({required.specifier, required.name, required.version});
    }
    // References that do not parse go too, which is what lets `fetch_installed` use the parsed
    // parts without a check. With a chosen package, one requirement already installed and one
    // owned by "local", only the chosen package is left.
    std::erase_if(fetching, [](const Fetching& package) {
        auto parts = script_packages::parse_package_ref(package.specifier);
        return !parts || parts->owner == kLocalPackagesOwner;
    });
    return fetching;
}

// Runs on a worker: each fetch ends before the next starts, and the first failure ends them.
std::expected<FetchedVersions, InstallFailure> fetch_installed(const plan::PackageApiClient& api,
                                                               const std::filesystem::path& cache,
                                                               const InstallPreview& preview) {
    FetchedVersions fetched;
    for (Fetching& package : fetched_by_install(preview)) {
        // Dereferenced below unchecked, because `fetched_by_install` kept only references that
        // parse.
        auto parts = script_packages::parse_package_ref(package.specifier);
        auto got = tarvex_cloud::account::client::run_cloud_call(plan::fetch_package_into_cache(
            api, std::move(parts->owner), std::move(parts->name), package.version, cache));
        // The cache is a file of ours: failing to write it is a failed install, not the registry.
        if (!got && got.error().is<tarvex_cloud::cloud_api::CloudError::Internal>())
            return std::unexpected(
                InstallWriteFailed{tarvex_cloud::cloud_api::cloud_error_text(got.error())});
        // The error is logged in full here and also passed on whole, since the text shown to the
        // user may leave its details out.
        if (!got) {
            logging::warn(kInstallLog, "install of {} failed fetching {}: {}", preview.specifier,
                          package.specifier,
                          tarvex_cloud::cloud_api::cloud_error_text(got.error()));
            return std::unexpected(InstallFetchFailed{package.name, std::move(got.error())});
        }
        // The specifier is moved out last, as the parse and the warning above still read it. It is
        // the key `record_fetched` looks up, so it must stay equal to the lock entry's specifier.
        fetched.emplace(std::move(package.specifier), std::move(*got));
    }
    return fetched;
}

} // namespace

tarvex_cloud::packages::client::LocalManifests
load_local_manifests(const std::filesystem::path& home, const std::string& server,
                     const std::vector<std::string>& names) {
    tarvex_cloud::packages::client::LocalManifests manifests;
    for (const std::string& name : names) {
        auto loaded = tarvex_records::script_packages::local_package_load(home, server, name);
        // Two checks, because a load can fail or can succeed with no package in it; either way the
        // name is simply missing from the result.
        if (loaded && *loaded) manifests.emplace(name, std::move((*loaded)->manifest));
    }
    return manifests;
}

tarvex_cloud::packages::client::LocalEntryManifests
load_local_entry_manifests(const std::filesystem::path& home, const std::string& server,
                           const std::vector<std::string>& names,
                           const std::optional<std::string>& nickname) {
    tarvex_cloud::packages::client::LocalEntryManifests entries;
    for (auto& [name, manifest] : load_local_manifests(home, server, names)) {
        // The manifest is copied here and moved on the next line, so the two must stay in this
        // order. With a nickname each package gets two keys, without one just the "local" key.
        if (nickname) entries.emplace(package_index::package_ref_url(nickname, name), manifest);
        entries.emplace(package_index::package_ref_url(std::nullopt, name), std::move(manifest));
    }
    return entries;
}

void apply_install(script_packages::SharedPackageLock& lock, const InstallPreview& preview,
                   bool enable) {
    bool added = false;
    LockedPackage& installed = entry_in(lock, preview.specifier, added);
    // An entry that was there already is reset like a new one: it goes back to automatic updates,
    // even from a pin, and no longer counts as installed for a requirement, since the user has now
    // asked for it directly.
    installed.mode = script_packages::AutoUpdate{};
    installed.enabled = enable;
    installed.installed_as_requirement = false;
    installed.consented_permissions = preview.permissions;
    for (const plan::PlannedPackage& required : preview.also_installs) {
        if (required.already_installed) continue;
        // This may append and move the entries in memory, so `installed` must not be used from
        // here on.
        LockedPackage& entry = entry_in(lock, required.specifier, added);
        // A new entry is marked as a requirement. An existing one keeps its mark, and its mode
        // changes only if it was pinned: a pin at 1.2.0 becomes a pin at 1.4.0 when the plan needs
        // 1.4.0, while an unpinned entry stays as it is.
        if (added) {
            entry.installed_as_requirement = true;
        } else if (std::holds_alternative<script_packages::PinnedVersion>(entry.mode)) {
            // The user pinned it: the pin moves to the version the plan needs, no further.
            entry.mode = script_packages::PinnedVersion{required.version};
        }
        entry.enabled = enable;
        entry.consented_permissions = required.permissions;
    }
}

Task plan_install_task(const tarvex_cloud::cloud_api::CloudApiClient& client, std::uint64_t request,
                       std::string owner, std::string name, std::vector<LockedPackage> lock,
                       std::optional<std::filesystem::path> home, std::string server,
                       std::vector<std::string> local_packages) {
    return task::perform(
        "plan_install",
        [api = plan::PackageApiClient{client}, owner = std::move(owner), name = std::move(name),
         lock = std::move(lock), home = std::move(home), server = std::move(server),
         local_packages = std::move(local_packages)] {
            // Stays empty when the home folder can't be had; planning then goes on without local
            // packages, whereas `write_install` fails in that case.
            plan::LocalManifests local;
            if (auto held = tarvex_records::record_files::held_home(home)) {
                // One that does not load is not offered to the plan.
                local = load_local_manifests(*held, server, local_packages);
            }
            // A build version that does not parse falls back to a default `Version` instead of
            // failing the plan.
            auto parsed = tarvex_platform::semver::parse(tarvex_records::build::version());
            const tarvex_platform::semver::Version program =
                parsed ? std::move(*parsed) : tarvex_platform::semver::Version{};
            return tarvex_cloud::account::client::run_cloud_call(
                plan::plan_install(api, owner, name, lock, std::move(local), program));
        },
        [request](tarvex_cloud::cloud_api::CloudResult<InstallPreview> result) {
            return Message(InstallPreviewLoaded{request, std::move(result)});
        },
        task::Pool::Blocking);
}

Task write_install(const tarvex_cloud::cloud_api::CloudApiClient& client,
                   std::optional<std::filesystem::path> home, std::string server,
                   InstallPreview preview, bool enable) {
    // Copied before `preview` is moved into the worker's closure, because the answering closure
    // needs it as well.
    std::string specifier = preview.specifier;
    return task::perform(
        "write_install",
        [api = plan::PackageApiClient{client}, home = std::move(home), server = std::move(server),
         preview = std::move(preview),
         enable]() -> std::expected<std::vector<LockedPackage>, InstallFailure> {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return std::unexpected(InstallWriteFailed{held.error().message()});
            // All downloads end before the lock update starts, so the lock is not being changed
            // while the network is waited on.
            auto fetched = fetch_installed(api, script_packages::package_cache_dir(*held), preview);
            if (!fetched) return std::unexpected(std::move(fetched.error()));
            std::vector<LockedPackage> after;
            auto written = script_packages::package_lock_update(
                *held, server, [&](script_packages::SharedPackageLock& lock) {
                    apply_install(lock, preview, enable);
                    record_fetched(lock, *fetched);
                    // Copied from the lock this update edited, not from the copy the plan was made
                    // with, so the caller gets the list as it now stands. If the update then
                    // fails, the copy is dropped and only the error is returned.
                    after = lock.packages;
                    return tarvex_platform::Result<bool>(true);
                });
            if (!written) return std::unexpected(InstallWriteFailed{written.error().message()});
            return after;
        },
        [specifier = std::move(specifier),
         enable](std::expected<std::vector<LockedPackage>, InstallFailure> lock) {
            return Message(PackageInstalled{specifier, enable, std::move(lock)});
        },
        task::Pool::Blocking);
}

// Goes through the lock, not through `fetched`: entries without a download, such as local
// packages, keep the version and integrity they had, and a download without an entry is ignored.
void record_fetched(script_packages::SharedPackageLock& lock, const FetchedVersions& fetched) {
    for (LockedPackage& entry : lock.packages) {
        const auto found = fetched.find(entry.specifier);
        if (found == fetched.end()) continue;
        entry.last_resolved_version = found->second.version;
        entry.integrity = found->second.integrity;
    }
}

} // namespace tarvex_ui::windows::automations::install
