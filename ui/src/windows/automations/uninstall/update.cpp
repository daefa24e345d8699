#include "windows/automations/uninstall/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/install/tasks.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/package_settings/update.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

namespace tarvex_ui::windows::automations::uninstall {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace record_files = tarvex_records::record_files;
namespace packages = tarvex_cloud::packages::client;
using script_packages::LockedPackage;
using ApiClient = std::optional<packages::PackageApiClient>;

automations::Message delivered(uninstall::Message message) {
    return automations::Message(Uninstall{std::move(message)});
}

std::optional<std::string> nickname_of(const State& state) {
    if (!state.cloud.client) return std::nullopt;
    auto nickname = tarvex_cloud::account::records::cloud_account_nickname(*state.account);
    if (nickname && nickname->empty()) return std::nullopt;
    return nickname;
}

ApiClient api_of(const State& state) {
    if (!state.cloud.client) return std::nullopt;
    return packages::PackageApiClient{*state.cloud.client};
}

// Local entries answer from their folders' manifests, signed in or not.
packages::UninstallImpact impact_of(const ApiClient& api, std::vector<LockedPackage> lock,
                                    std::string target, packages::LocalEntryManifests local) {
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
    for (const LockedPackage& entry : lock) {
        const auto parts = package_index::parse_package_ref(entry.specifier);
        if (auto required = packages::local_package_requirements(local, entry.specifier)) {
            learned.emplace_back(std::move(*required));
        } else if (!parts || parts->first == "local") {
            learned.emplace_back(std::in_place);
        } else {
            learned.emplace_back(std::nullopt);
        }
    }
    return packages::uninstall_impact(lock, learned, target);
}

struct ImpactInputs {
    ApiClient api;
    std::vector<LockedPackage> lock;
    std::string target;
    std::optional<std::filesystem::path> home;
    std::string server;
    std::vector<std::string> local_packages;
    std::optional<std::string> nickname;
};

Task compute_impact(ImpactInputs inputs) {
    std::string target = inputs.target;
    return task::perform(
        "uninstall_impact",
        [inputs = std::move(inputs)]() mutable {
            packages::LocalEntryManifests local;
            if (auto held = record_files::held_home(inputs.home)) {
                local = install::load_local_entry_manifests(*held, inputs.server,
                                                            inputs.local_packages, inputs.nickname);
            }
            return impact_of(inputs.api, std::move(inputs.lock), std::move(inputs.target),
                             std::move(local));
        },
        [target = std::move(target)](packages::UninstallImpact impact) {
            return delivered(UninstallImpactLoaded{target, std::move(impact)});
        },
        task::Pool::Blocking);
}

// The keys under which `specifier`'s secrets may be kept: those its manifest declares, and
// those the fallback file holds for it (a manifest may no longer be readable).
std::set<std::string> secret_keys(const std::filesystem::path& server_folder,
                                  std::string_view server, std::string_view specifier,
                                  const std::vector<PackageParameter>& declared) {
    std::set<std::string> keys;
    for (const PackageParameter& parameter : declared) {
        if (script_packages::package_param_is_secret(parameter)) keys.insert(parameter.key);
    }
    const std::string prefix = fmt::format("pkgparam:{}:{}:", server, specifier);
    for (const auto& [member, scrambled] :
         script_packages::package_secrets_fallback_load(server_folder)) {
        if (member.starts_with(prefix)) keys.insert(member.substr(prefix.size()));
    }
    return keys;
}

struct Removal {
    std::optional<std::filesystem::path> home;
    std::string server;
    package_settings::Credentials credentials;
    ApiClient api;
    std::string target;
    /// The package first, then what goes with it, in the confirmation's order.
    std::vector<std::string> removals;
    /// The entries whose settings and secrets are cleared once they left the lock.
    std::vector<LockedPackage> cleared;
    bool stays_as_dependency = false;
};

// Clears the values and secrets of `cleared` entries that left the lock; the first failure.
std::optional<std::string> clear_settings(const Removal& removal, const std::filesystem::path& home,
                                          const std::vector<std::string>& removed) {
    auto folder = script_packages::home_path_join(home, removal.server);
    if (!folder) return folder.error().message();
    std::vector<std::pair<std::string, std::set<std::string>>> secrets;
    std::set<std::string, std::less<>> specifiers;
    for (const LockedPackage& entry : removal.cleared) {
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
            return std::erase_if(stored, [&](const auto& member) {
                       return specifiers.contains(member.first);
                   }) > 0;
        });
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
            removed.clear();
            for (const std::string& specifier : removal.removals) {
                if (std::ranges::find(removed, specifier) != removed.end()) continue;
                if (std::erase_if(lock.packages, [&](const LockedPackage& entry) {
                        return entry.specifier == specifier;
                    }) > 0) {
                    removed.push_back(specifier);
                }
            }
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

Update handle(State& state, RequestUninstall) {
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    if (!page) return {};
    state.uninstall.confirmation = UninstallConfirmation{
        .specifier = page->reference, .loaded = false, .required_by = {}, .also_remove = {}};
    return {.task = compute_impact({.api = api_of(state),
                                    .lock = state.installed_packages,
                                    .target = page->reference,
                                    .home = state.home,
                                    .server = state.server_name,
                                    .local_packages = state.local_packages,
                                    .nickname = nickname_of(state)}),
            .request = std::nullopt};
}

Update handle(State& state, UninstallImpactLoaded loaded) {
    auto& confirmation = state.uninstall.confirmation;
    // A confirmation closed or opened for another package since drops the answer.
    if (!confirmation || confirmation->specifier != loaded.specifier) return {};
    confirmation->loaded = true;
    confirmation->required_by = std::move(loaded.impact.dependents);
    confirmation->also_remove = std::move(loaded.impact.orphans);
    return {};
}

Update handle(State& state, KeepUnneededPackages) {
    if (state.uninstall.confirmation) state.uninstall.confirmation->also_remove.clear();
    return {};
}

Update handle(State& state, CancelUninstall) {
    state.uninstall.confirmation.reset();
    return {};
}

Update handle(State& state, ConfirmUninstall) {
    const auto& confirmation = state.uninstall.confirmation;
    if (!confirmation || !confirmation->loaded || state.uninstall.removing) return {};
    Removal removal{.home = state.home,
                    .server = state.server_name,
                    .credentials = state.packages.credentials,
                    .api = api_of(state),
                    .target = confirmation->specifier,
                    .removals = {confirmation->specifier},
                    .cleared = {},
                    .stays_as_dependency = false};
    for (const auto* list : {&confirmation->required_by, &confirmation->also_remove}) {
        removal.removals.insert(removal.removals.end(), list->begin(), list->end());
    }
    const auto going = [&](std::string_view specifier) {
        return std::ranges::find(removal.removals, specifier) != removal.removals.end();
    };
    removal.stays_as_dependency = std::ranges::any_of(
        package_index::package_needed_dependents(state.packages.requirement_index, removal.target),
        [&](const std::string& needer) { return !going(needer); });
    std::set<std::string, std::less<>> taken;
    for (const LockedPackage& entry : state.installed_packages) {
        // Still running as a dependency, the package keeps its settings.
        if (removal.stays_as_dependency && entry.specifier == removal.target) continue;
        if (going(entry.specifier) && taken.insert(entry.specifier).second) {
            removal.cleared.push_back(entry);
        }
    }
    state.uninstall.removing = removal.target;
    state.packages.page_notice.reset();
    return {.task = task::perform(
                "uninstall_packages",
                [removal = std::move(removal)] { return remove_packages(removal); },
                [](UninstallFinished finished) { return delivered(std::move(finished)); },
                task::Pool::Blocking),
            .request = std::nullopt};
}

std::string finished_text(const UninstallFinished& finished) {
    const std::string_view name = package_index::last_path_segment(finished.specifier);
    std::vector<std::string_view> others;
    for (const std::string& specifier : finished.removed) {
        if (specifier != finished.specifier) {
            others.push_back(package_index::last_path_segment(specifier));
        }
    }
    std::string text;
    if (finished.stays_as_dependency) {
        text = fmt::format(
            "Removed the standalone install of {}; it stays installed as a dependency.", name);
    } else if (!others.empty()) {
        text = fmt::format("Uninstalled {} + {}.", name, fmt::join(others, ", "));
    } else {
        text = fmt::format("Uninstalled {}.", name);
    }
    if (finished.cleanup_error) text += " " + *finished.cleanup_error;
    return text;
}

Update handle(State& state, UninstallFinished finished) {
    auto& held = state.uninstall;
    if (!held.removing || *held.removing != finished.specifier) return {};
    held.removing.reset();
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    const bool on_page = page && page->reference == finished.specifier;
    if (finished.error) {
        const std::string text = fmt::format("Uninstall failed: {}", *finished.error);
        if (on_page) {
            state.packages.page_notice = text;
            return {};
        }
        return {.task = show_status(state, text), .request = std::nullopt};
    }
    auto& index = state.packages.requirement_index;
    for (const std::string& specifier : finished.removed) {
        index.enabled_flags.erase(specifier);
        index.locked_keys.erase(specifier);
        if (finished.stays_as_dependency && specifier == finished.specifier) continue;
        index.requirements.erase(specifier);
    }
    if (held.confirmation && held.confirmation->specifier == finished.specifier) {
        held.confirmation.reset();
    }
    if (page && std::ranges::find(finished.removed, page->reference) != finished.removed.end()) {
        (void)show_page(state, selection::Overview{}, OverviewPage{});
    }
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_installed_packages(state).task);
    tasks.push_back(show_status(state, finished_text(finished)));
    return reloading_sessions(state, task::batch(std::move(tasks)));
}

} // namespace

Update uninstall_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::uninstall
