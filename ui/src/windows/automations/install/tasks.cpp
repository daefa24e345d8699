#include "windows/automations/install/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "build/build_info.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/local_package.hpp"
#include "semver/version.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::install {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace plan = tarvex_cloud::packages::client;
using script_packages::LockedPackage;

automations::Message delivered(install::Message message) {
    return automations::Message(Install{std::move(message)});
}

LockedPackage& entry_in(script_packages::SharedPackageLock& lock, const std::string& specifier,
                        bool& added) {
    const auto found = std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
    added = found == lock.packages.end();
    if (!added) return *found;
    return lock.packages.emplace_back(LockedPackage{.specifier = specifier});
}

} // namespace

tarvex_cloud::packages::client::LocalManifests
load_local_manifests(const std::filesystem::path& home, const std::string& server,
                     const std::vector<std::string>& names) {
    tarvex_cloud::packages::client::LocalManifests manifests;
    for (const std::string& name : names) {
        auto loaded = tarvex_records::script_packages::local_package_load(home, server, name);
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
        if (nickname) entries.emplace(package_index::package_ref_url(nickname, name), manifest);
        entries.emplace(package_index::package_ref_url(std::nullopt, name), std::move(manifest));
    }
    return entries;
}

void apply_install(script_packages::SharedPackageLock& lock, const InstallPreview& preview,
                   bool enable) {
    bool added = false;
    LockedPackage& installed = entry_in(lock, preview.specifier, added);
    installed.mode = script_packages::AutoUpdate{};
    installed.enabled = enable;
    installed.installed_as_requirement = false;
    installed.consented_permissions = preview.permissions;
    for (const plan::PlannedPackage& required : preview.also_installs) {
        if (required.already_installed) continue;
        LockedPackage& entry = entry_in(lock, required.specifier, added);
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
            plan::LocalManifests local;
            if (auto held = tarvex_records::record_files::held_home(home)) {
                // One that does not load is not offered to the plan.
                local = load_local_manifests(*held, server, local_packages);
            }
            auto parsed = tarvex_platform::semver::parse(tarvex_records::build::version());
            const tarvex_platform::semver::Version program =
                parsed ? std::move(*parsed) : tarvex_platform::semver::Version{};
            return tarvex_cloud::account::client::run_cloud_call(
                plan::plan_install(api, owner, name, lock, std::move(local), program));
        },
        [request](tarvex_cloud::cloud_api::CloudResult<InstallPreview> result) {
            return delivered(InstallPreviewLoaded{request, std::move(result)});
        },
        task::Pool::Blocking);
}

Task write_install(std::optional<std::filesystem::path> home, std::string server,
                   InstallPreview preview, bool enable) {
    std::string specifier = preview.specifier;
    return task::perform(
        "write_install",
        [home = std::move(home), server = std::move(server), preview = std::move(preview),
         enable]() -> std::expected<std::vector<LockedPackage>, std::string> {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return std::unexpected(held.error().message());
            std::vector<LockedPackage> after;
            auto written = script_packages::package_lock_update(
                *held, server, [&](script_packages::SharedPackageLock& lock) {
                    apply_install(lock, preview, enable);
                    after = lock.packages;
                    return tarvex_platform::Result<bool>(true);
                });
            if (!written) return std::unexpected(written.error().message());
            return after;
        },
        [specifier = std::move(specifier),
         enable](std::expected<std::vector<LockedPackage>, std::string> lock) {
            return delivered(PackageInstalled{specifier, enable, std::move(lock)});
        },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::install
