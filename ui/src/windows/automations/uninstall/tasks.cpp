/*
 * Works out what an uninstall would take along and then carries it out, both on the blocking pool.
 * The impact step reads the local manifests, pairs the lock with what its entries require, and
 * answers with the dependents and orphans that the confirmation shows. The removal step writes the
 * shortened lock first and clears stored values and secrets afterwards, so a lock that could not
 * be written leaves the settings in place. Failures travel inside `UninstallFinished` as text.
 */
#include "windows/automations/uninstall/tasks.hpp"

#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/install/tasks.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tarvex_ui::windows::automations::uninstall {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace record_files = tarvex_records::record_files;
namespace packages = tarvex_cloud::packages::client;
using script_packages::LockedPackage;

// Local entries answer from their folders' manifests, signed in or not.
packages::UninstallImpact impact_of(const ApiClient& api, std::vector<LockedPackage> lock,
                                    std::string target, packages::LocalEntryManifests local) {
    // The signed-in path needs a coroutine, so it gets an `io_context` of its own. `run()` blocks
    // this pool thread until the coroutine has finished, which is why `get()` finds its result
    // ready; an exception thrown in the coroutine comes out of `get()`.
    if (api) {
        boost::asio::io_context io;
        auto impact =
            boost::asio::co_spawn(io,
                                  packages::resolve_installed_package_refs(
                                      *api, std::move(lock), std::move(target), std::move(local)),
                                  boost::asio::use_future);
        io.run();
        return impact.get();
    }
    // Signed out only local entries (and texts that are no reference) are known; every other
    // entry stays unknown.
    packages::LearnedRequirements learned;
    // Each pass appends exactly one element, so `learned` has the length and order of `lock` and
    // the two can be read side by side.
    for (const LockedPackage& entry : lock) {
        const auto parts = package_index::parse_package_ref(entry.specifier);
        if (auto required = packages::local_package_requirements(local, entry.specifier)) {
            learned.emplace_back(std::move(*required));
        } else if (!parts || parts->first == "local") {
            // An engaged but empty list means "requires nothing", while `std::nullopt` below means
            // "not known". A `local` entry without a readable manifest therefore counts as having
            // no requirements, but a registry entry stays undecided.
            learned.emplace_back(std::in_place);
        } else {
            learned.emplace_back(std::nullopt);
        }
    }
    return packages::uninstall_impact(lock, learned, target);
}

} // namespace

Task compute_impact(ImpactInputs inputs) {
    // Copied before `inputs` moves into the work below, which gives its own `target` away; the
    // answer still has to name the package so that the update can match it to the open
    // confirmation.
    std::string target = inputs.target;
    return task::perform(
        "uninstall_impact",
        [inputs = std::move(inputs)]() mutable {
            packages::LocalEntryManifests local;
            // Without a home folder `local` stays empty and the impact is still computed from the
            // lock.
            if (auto held = record_files::held_home(inputs.home)) {
                local = install::load_local_entry_manifests(*held, inputs.server,
                                                            inputs.local_packages, inputs.nickname);
            }
            return impact_of(inputs.api, std::move(inputs.lock), std::move(inputs.target),
                             std::move(local));
        },
        [target = std::move(target)](packages::UninstallImpact impact) {
            return Message(UninstallImpactLoaded{target, std::move(impact)});
        },
        task::Pool::Blocking);
}

namespace {

// The keys under which `specifier`'s secrets may be kept: those its manifest declares, and
// those the fallback file holds for it (a manifest may no longer be readable).
std::set<std::string> secret_keys(const std::filesystem::path& server_folder,
                                  std::string_view server, std::string_view specifier,
                                  const std::vector<PackageParameter>& declared) {
    std::set<std::string> keys;
    for (const PackageParameter& parameter : declared) {
        if (script_packages::package_param_is_secret(parameter)) keys.insert(parameter.key);
    }
    // The trailing colon ends the specifier: for server `s` and package `a/b` the prefix is
    // `pkgparam:s:a/b:`, so `pkgparam:s:a/b:token` yields the key `token`, while a member of
    // `a/bc` does not match.
    const std::string prefix = fmt::format("pkgparam:{}:{}:", server, specifier);
    for (const auto& [member, scrambled] :
         script_packages::package_secrets_fallback_load(server_folder)) {
        if (member.starts_with(prefix)) keys.insert(member.substr(prefix.size()));
    }
    return keys;
}

// Clears the values and secrets of `cleared` entries that left the lock; the first failure.
std::optional<std::string> clear_settings(const Removal& removal, const std::filesystem::path& home,
                                          const std::vector<std::string>& removed) {
    // Without the server's folder neither values nor secrets can be located, so nothing is cleared
    // and the error is the whole answer.
    auto folder = script_packages::home_path_join(home, removal.server);
    if (!folder) return folder.error().message();
    std::vector<std::pair<std::string, std::set<std::string>>> secrets;
    std::set<std::string, std::less<>> specifiers;
    for (const LockedPackage& entry : removal.cleared) {
        // `cleared` was drawn up before the lock was written; an entry that this removal did not
        // take out keeps its settings.
        if (std::ranges::find(removed, entry.specifier) == removed.end()) continue;
        const auto declared = package_settings::installed_package_parameters(home, removal.server,
                                                                             removal.api, entry);
        secrets.emplace_back(entry.specifier,
                             secret_keys(*folder, removal.server, entry.specifier, declared));
        specifiers.insert(entry.specifier);
    }
    std::optional<std::string> failure;
    auto values = script_packages::package_params_update(
        *folder, [&](script_packages::PackageParamValues& stored) -> tarvex_platform::Result<bool> {
            // Matches on the package specifier that keys the stored values, and reports whether at
            // least one package's values were erased.
            return std::erase_if(stored, [&](const auto& member) {
                       return specifiers.contains(member.first);
                   }) > 0;
        });
    // A failure here does not stop the secrets from being deleted. The loop below goes on after a
    // failed key too, and just the first message is kept.
    if (!values) failure = "Failed to clear settings: " + values.error().message();
    const record_files::SecretContext context = record_files::make_secret_context(
        removal.credentials ? *removal.credentials
                            : tarvex_platform::credentials::no_credential_store(),
        home);
    for (const auto& [specifier, keys] : secrets) {
        for (const std::string& key : keys) {
            auto deleted =
                script_packages::package_secret_delete(context, removal.server, specifier, key);
            if (!deleted && !failure) {
                failure =
                    fmt::format("Failed to clear secret '{}': {}", key, deleted.error().message());
            }
        }
    }
    return failure;
}

// Fills in `finished` step by step: the early returns leave `removed` empty and set `error`,
// whereas trouble after the lock was written goes to `cleanup_error`, as the packages are gone by
// then.
UninstallFinished remove_packages(const Removal& removal) {
    UninstallFinished finished{.specifier = removal.target,
                               .removed = {},
                               .error = std::nullopt,
                               .cleanup_error = std::nullopt,
                               .stays_as_dependency = removal.stays_as_dependency};
    auto held = record_files::held_home(removal.home);
    if (!held) {
        finished.error = held.error().message();
        return finished;
    }
    std::vector<std::string> removed;
    auto written = script_packages::package_lock_update(
        *held, removal.server,
        [&](script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
            // Starts from an empty list so that the result describes this run of the callback
            // alone, were it run more than once.
            removed.clear();
            for (const std::string& specifier : removal.removals) {
                // A specifier listed twice is handled once. Those found in the lock are recorded
                // in the order of `removals`, even if several entries share one specifier; those
                // not found are passed over.
                if (std::ranges::find(removed, specifier) != removed.end()) continue;
                if (std::erase_if(lock.packages, [&](const LockedPackage& entry) {
                        return entry.specifier == specifier;
                    }) > 0) {
                    removed.push_back(specifier);
                }
            }
            // False when none of the specifiers was in the lock, so that the callback reports no
            // change.
            return !removed.empty();
        });
    if (!written) {
        finished.error = written.error().message();
        return finished;
    }
    finished.cleanup_error = clear_settings(removal, *held, removed);
    finished.removed = std::move(removed);
    return finished;
}

} // namespace

Task remove_packages_task(Removal removal) {
    return task::perform(
        "uninstall_packages", [removal = std::move(removal)] { return remove_packages(removal); },
        [](UninstallFinished finished) { return Message(std::move(finished)); },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::uninstall
