#include "windows/automations/uninstall/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/uninstall/tasks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

namespace tarvex_ui::windows::automations::uninstall {
namespace {

namespace task = tarvex_toolkit::task;
namespace packages = tarvex_cloud::packages::client;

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

Update handle(State& state, RequestUninstall) {
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    if (!page) return {};
    state.uninstall.confirmation = UninstallConfirmation{
        .specifier = page->reference, .loaded = false, .required_by = {}, .also_remove = {}};
    return {.task = compute_impact({.api = api_of(state),
                                    .lock = state.packages.index.installed(),
                                    .target = page->reference,
                                    .home = state.home,
                                    .server = state.server_name,
                                    .local_packages = state.packages.index.local(),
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
    removal.stays_as_dependency =
        std::ranges::any_of(package_index::package_needed_dependents(
                                state.packages.index.requirements(), removal.target),
                            [&](const std::string& needer) { return !going(needer); });
    std::set<std::string, std::less<>> taken;
    for (const LockedPackage& entry : state.packages.index.installed()) {
        // Still running as a dependency, the package keeps its settings.
        if (removal.stays_as_dependency && entry.specifier == removal.target) continue;
        if (going(entry.specifier) && taken.insert(entry.specifier).second) {
            removal.cleared.push_back(entry);
        }
    }
    state.uninstall.removing = removal.target;
    state.packages.page_notice.reset();
    return {.task = remove_packages_task(std::move(removal)), .request = std::nullopt};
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
    state.packages.index.forget_removed(finished.removed,
                                        finished.stays_as_dependency
                                            ? std::optional<std::string_view>(finished.specifier)
                                            : std::nullopt);
    if (held.confirmation && held.confirmation->specifier == finished.specifier) {
        held.confirmation.reset();
    }
    if (page && std::ranges::find(finished.removed, page->reference) != finished.removed.end()) {
        show_page(state, selection::Overview{}, OverviewPage{});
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
