/*
 * Runs the registry questions and package lock changes behind package updates as background tasks,
 * each of which answers with one `Message`. The lock is reached through `package_lock_update`,
 * whose callback edits the lock and returns whether it altered anything; findings leave the
 * callback through captured flags, which say nothing about whether the write succeeded.
 * `change_entry` serves consents, update modes and re-enabling, `remove_entries` both clean-ups of
 * account installs. Those clean-ups drop an entry only after the registry answered not found and
 * the packages folder was seen to hold nothing of that name; any other answer keeps it.
 */
#include "windows/automations/package_updates/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "logging/log.hpp"
#include "packages/client/installed_versions.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_lock.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <system_error>

namespace tarvex_ui::windows::automations::package_updates {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace packages = tarvex_cloud::packages::client;
using script_packages::LockedPackage;
using tarvex_cloud::account::client::run_cloud_call;
using tarvex_cloud::cloud_api::cloud_error_text;
using tarvex_cloud::cloud_api::CloudError;

constexpr tarvex_platform::logging::Target kLog{"tarvex_ui::windows::automations::packages"};

// Sets one entry through `change`; a lock without it fails as the lock's own setters do.
std::optional<std::string> change_entry(const std::optional<std::filesystem::path>& home,
                                        std::string_view server, std::string_view specifier,
                                        const std::function<void(LockedPackage&)>& change) {
    auto held = tarvex_records::record_files::held_home(home);
    if (!held) return held.error().message();
    bool found = false;
    auto written = script_packages::package_lock_update(
        *held, server, [&](script_packages::SharedPackageLock& lock) {
            // Only the first entry with this specifier is handed to `change`.
            const auto entry =
                std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
            found = entry != lock.packages.end();
            if (found) change(*entry);
            return tarvex_platform::Result<bool>(found);
        });
    // A failed update is reported before a missing entry: when the lock could not be read, `found`
    // is false merely because the callback never ran.
    if (!written) return written.error().message();
    if (!found) return fmt::format("package {} is not installed", specifier);
    return std::nullopt;
}

bool not_found(const CloudError& error) {
    return error.as<CloudError::NotFoundOrNoAccess>() != nullptr;
}

// Whether a file or folder `name` is in the server's packages folder; none when that cannot
// be told (no packages folder path, or the look failed).
std::optional<bool> package_folder_exists(const std::filesystem::path& home,
                                          std::string_view server, std::string_view name) {
    // The three results matter to the callers: they read none as "exists", so a folder that cannot
    // be looked up keeps the lock entry.
    auto folder = script_packages::packages_dir(home, server);
    if (!folder) return std::nullopt;
    std::error_code error;
    const bool exists = std::filesystem::exists(*folder / std::filesystem::path(name), error);
    if (error) return std::nullopt;
    return exists;
}

// Removes every entry of `specifier`; whether one went.
bool remove_entries(const std::filesystem::path& home, std::string_view server,
                    std::string_view specifier) {
    bool removed = false;
    auto written = script_packages::package_lock_update(
        home, server, [&](script_packages::SharedPackageLock& lock) {
            removed = std::erase_if(lock.packages, [&](const LockedPackage& entry) {
                          return entry.specifier == specifier;
                      }) > 0;
            return tarvex_platform::Result<bool>(removed);
        });
    // Both are needed: `removed` is set inside the callback, before the outcome of the write is
    // known, so it can be true although the lock on disk kept the entry.
    return written && removed;
}

} // namespace

Task check_update(PackageApiClient api, std::string specifier, std::string owner, std::string name,
                  std::optional<std::string> version) {
    using Checked = std::expected<CheckedUpdate, std::string>;
    // The specifier goes to the answering callback rather than to the work, so a failed check
    // still says which package it was for. The cloud call is waited for inside the work, hence the
    // blocking pool.
    return task::perform(
        "package_update_check",
        [api = std::move(api), owner = std::move(owner), name = std::move(name),
         version = std::move(version)]() -> Checked {
            auto checked =
                run_cloud_call(packages::check_package_update(api, owner, name, version));
            if (!checked) return std::unexpected(cloud_error_text(checked.error()));
            return std::move(*checked);
        },
        [specifier = std::move(specifier)](Checked checked) {
            return Message(UpdateChecked{specifier, std::move(checked)});
        },
        task::Pool::Blocking);
}

Task write_consent(std::optional<std::filesystem::path> home, std::string server,
                   std::string specifier, PackagePermissions permissions, bool granted) {
    // `granted` does not affect what is written; it travels through to `ConsentWritten`, where it
    // tells a user's grant from an automatic narrowing. The permissions travel along too, so the
    // window can copy them into its own entry without reading the lock again.
    return task::perform(
        "package_consent",
        [home = std::move(home), server = std::move(server), specifier, permissions, granted] {
            auto error = change_entry(home, server, specifier, [&](LockedPackage& entry) {
                // Replaces the whole consent instead of adding to it, so callers pass everything
                // the version asks for, not just the new part.
                entry.consented_permissions = permissions;
            });
            return ConsentWritten{specifier, permissions, granted, std::move(error)};
        },
        [](ConsentWritten written) { return Message(std::move(written)); }, task::Pool::Blocking);
}

Task write_update_mode(std::optional<std::filesystem::path> home, std::string server,
                       std::string specifier, script_packages::UpdateMode mode) {
    return task::perform(
        "package_update_mode",
        [home = std::move(home), server = std::move(server), specifier, mode] {
            auto error = change_entry(home, server, specifier,
                                      [&](LockedPackage& entry) { entry.mode = mode; });
            return UpdateModeWritten{specifier, mode, std::move(error)};
        },
        [](UpdateModeWritten written) { return Message(std::move(written)); },
        task::Pool::Blocking);
}

AccountInstallOutcome
settle_deleted_package_install(const PackageApiClient& api, const std::filesystem::path& home,
                               std::string_view server, std::string_view nickname,
                               std::string_view name, std::string_view specifier) {
    bool found = false;
    bool was_enabled = false;
    // Parks first and asks afterwards, so the entry is already disabled while the registry call is
    // under way. `was_enabled` remembers the state to return to, since the lock no longer shows it
    // after this change.
    auto parked = script_packages::package_lock_update(
        home, server, [&](script_packages::SharedPackageLock& lock) {
            bool changed = false;
            for (LockedPackage& entry : lock.packages) {
                if (entry.specifier != specifier) continue;
                found = true;
                // `found` is set before this check, so an entry the user had already disabled is
                // still settled, but it is never enabled later.
                if (!entry.enabled) continue;
                was_enabled = true;
                entry.enabled = false;
                changed = true;
            }
            return tarvex_platform::Result<bool>(changed);
        });
    // An unreadable lock or no entry leaves nothing to settle; an entry that could not be parked
    // is still settled by the registry's answer.
    if (!found) return AccountInstallOutcome::Unchanged;
    if (!parked) {
        tarvex_platform::logging::warn(kLog,
                                       "Failed to park the deleted package's account install: {}",
                                       parked.error().full_text());
    }
    // Asks without a version: the question is whether the package can still be resolved at all,
    // not whether one release can.
    auto resolved = run_cloud_call(
        packages::packages_resolve(api, std::string(nickname), std::string(name), std::nullopt));
    if (resolved) {
        if (!was_enabled) return AccountInstallOutcome::Unchanged;
        auto restored = change_entry(home, server, specifier, [](LockedPackage& entry) {
            entry.enabled = true;
            entry.trusted = false;
        });
        // `restored` holds the error text of `change_entry`, so a value means failure. An empty
        // one means the entry was enabled again, and `Restored` is reported.
        return restored ? AccountInstallOutcome::Unchanged : AccountInstallOutcome::Restored;
    }
    // Only a definite not found counts as gone. A network failure, for instance, says nothing
    // about the package, so its entry stays.
    if (!not_found(resolved.error())) return AccountInstallOutcome::Unchanged;
    // Looked up after the registry call, because a folder of that name may have come back in the
    // meantime. An unknown result counts as present.
    if (package_folder_exists(home, server, name).value_or(true)) {
        return AccountInstallOutcome::Unchanged;
    }
    return remove_entries(home, server, specifier) ? AccountInstallOutcome::Removed
                                                   : AccountInstallOutcome::Unchanged;
}

Task check_deleted_package_install(PackageApiClient api, std::optional<std::filesystem::path> home,
                                   std::string server, std::string nickname, std::string name,
                                   std::string specifier) {
    return task::perform(
        "deleted_package_install",
        [api = std::move(api), home = std::move(home), server = std::move(server),
         nickname = std::move(nickname), name = std::move(name), specifier = std::move(specifier)] {
            // Resolves the home inside the task; without one there is no lock to look at, and the
            // outcome is `Unchanged`.
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return AccountInstallOutcome::Unchanged;
            return settle_deleted_package_install(api, *held, server, nickname, name, specifier);
        },
        [](AccountInstallOutcome outcome) { return Message(AccountInstallChecked{outcome}); },
        task::Pool::Blocking);
}

Task prune_account_installs(PackageApiClient api, std::optional<std::filesystem::path> home,
                            std::string server, std::string nickname,
                            std::vector<std::string> names) {
    // Unlike `settle_deleted_package_install`, this neither parks nor restores entries: a name is
    // either removed or left as it was. Each name is judged alone, so a failed call for one does
    // not stop the others. With names a, b and c, where a resolves, b is not found and has no
    // folder, and c fails on the network, only b is removed and the outcome is `Removed`.
    return task::perform(
        "prune_account_installs",
        [api = std::move(api), home = std::move(home), server = std::move(server),
         nickname = std::move(nickname), names = std::move(names)] {
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return AccountInstallOutcome::Unchanged;
            bool removed = false;
            for (const std::string& name : names) {
                auto resolved =
                    run_cloud_call(packages::packages_resolve(api, nickname, name, std::nullopt));
                if (resolved || !not_found(resolved.error())) continue;
                if (package_folder_exists(*held, server, name).value_or(true)) continue;
                // A failed removal leaves the flag as it is, so `Removed` means that at least one
                // entry really left the lock.
                if (remove_entries(*held, server,
                                   script_packages::package_specifier(nickname, name)))
                    removed = true;
            }
            return removed ? AccountInstallOutcome::Removed : AccountInstallOutcome::Unchanged;
        },
        [](AccountInstallOutcome outcome) { return Message(AccountInstallChecked{outcome}); },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::package_updates
