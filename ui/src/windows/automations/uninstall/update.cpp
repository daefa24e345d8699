/*
 * Drives an uninstall from request to result through the window's `UninstallState`. A request
 * opens a confirmation and starts the impact task; its answer fills the lists; confirming turns
 * them into a `Removal` and marks the package as being removed; the finished message clears that
 * mark and asks the window for the follow-up steps. Answers are matched by specifier, since the
 * user may have moved on while a task ran.
 */
#include "windows/automations/uninstall/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/uninstall/tasks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

namespace tarvex_ui::windows::automations::uninstall {
namespace {

namespace packages = tarvex_cloud::packages::client;

// No cloud client means no API client, which sends `compute_impact` down its signed-out path.
ApiClient api_of(const AutomationsContext& context) {
    if (!context.cloud.client) return std::nullopt;
    return packages::PackageApiClient{*context.cloud.client};
}

PageUpdate handle(UninstallState& state, RequestUninstall, const AutomationsContext& context) {
    const auto* page = std::get_if<PackageDetailPage>(&context.page);
    if (!page) return {};
    // Replaces whatever confirmation was open. With `loaded` false it can be shown at once but not
    // confirmed until the task started below has answered.
    state.confirmation = UninstallConfirmation{
        .specifier = page->reference, .loaded = false, .required_by = {}, .also_remove = {}};
    return {.task = compute_impact({.api = api_of(context),
                                    .lock = context.packages.installed(),
                                    .target = page->reference,
                                    .home = context.home,
                                    .server = context.server_name,
                                    .local_packages = context.packages.local(),
                                    .nickname = nickname_of(context)})};
}

PageUpdate handle(UninstallState& state, UninstallImpactLoaded loaded, const AutomationsContext&) {
    auto& confirmation = state.confirmation;
    // A confirmation closed or opened for another package since drops the answer.
    if (!confirmation || confirmation->specifier != loaded.specifier) return {};
    confirmation->loaded = true;
    confirmation->required_by = std::move(loaded.impact.dependents);
    confirmation->also_remove = std::move(loaded.impact.orphans);
    return {};
}

PageUpdate handle(UninstallState& state, KeepUnneededPackages, const AutomationsContext&) {
    if (state.confirmation) state.confirmation->also_remove.clear();
    return {};
}

PageUpdate handle(UninstallState& state, CancelUninstall, const AutomationsContext&) {
    // Tasks already running are not stopped. A late impact answer finds no confirmation and is
    // dropped, and a removal under way still reports back, because `removing` is left set.
    state.confirmation.reset();
    return {};
}

PageUpdate handle(UninstallState& state, ConfirmUninstall, const AutomationsContext& context) {
    const auto& confirmation = state.confirmation;
    // Needs an open confirmation with its lists, and lets one removal run at a time whichever
    // package it is for.
    if (!confirmation || !confirmation->loaded || state.removing) return {};
    Removal removal{.home = context.home,
                    .server = context.server_name,
                    .credentials = context.credentials,
                    .api = api_of(context),
                    .target = confirmation->specifier,
                    .removals = {confirmation->specifier},
                    .cleared = {},
                    .stays_as_dependency = false};
    // The target is already first, so target `a`, dependents `b` and orphans `c` give `a, b, c`.
    for (const auto* list : {&confirmation->required_by, &confirmation->also_remove}) {
        removal.removals.insert(removal.removals.end(), list->begin(), list->end());
    }
    const auto going = [&](std::string_view specifier) {
        return std::ranges::find(removal.removals, specifier) != removal.removals.end();
    };
    // True when some package that needs the target is not itself being removed. If `b` needs `a`,
    // removing both gives false; removing `a` while `b` stays gives true. The target's lock entry
    // is taken out either way, but in the second case its settings are kept.
    removal.stays_as_dependency = std::ranges::any_of(
        package_index::package_needed_dependents(context.packages.requirements(), removal.target),
        [&](const std::string& needer) { return !going(needer); });
    // Guards against a lock that lists a specifier twice: the first entry is taken and the later
    // ones are passed over.
    std::set<std::string, std::less<>> taken;
    for (const LockedPackage& entry : context.packages.installed()) {
        // Still running as a dependency, the package keeps its settings.
        if (removal.stays_as_dependency && entry.specifier == removal.target) continue;
        if (going(entry.specifier) && taken.insert(entry.specifier).second) {
            removal.cleared.push_back(entry);
        }
    }
    // The confirmation stays open while the removal runs, which lets the view show its progress.
    // `removal` is moved in the next statement, so its target has to be copied first.
    state.removing = removal.target;
    return {.task = remove_packages_task(std::move(removal)),
            .steps = {window_step::SetPageNotice{}}};
}

// Names are shortened to their last path segment. Removing `x/a` along with `x/b` and `x/c` reads
// "Uninstalled a + b, c.", with a cleanup failure appended as a further sentence.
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

PageUpdate handle(UninstallState& state, UninstallFinished finished,
                  const AutomationsContext& context) {
    // Accepts the answer only for the removal that is marked as running.
    if (!state.removing || *state.removing != finished.specifier) return {};
    state.removing.reset();
    const auto* page = std::get_if<PackageDetailPage>(&context.page);
    const bool on_page = page && page->reference == finished.specifier;
    // The confirmation is left open on failure, and with `removing` cleared it can be confirmed
    // again. The text goes onto the package's page if that is still shown, otherwise into the
    // status line.
    if (finished.error) {
        std::string text = fmt::format("Uninstall failed: {}", *finished.error);
        if (on_page) return {.steps = {window_step::SetPageNotice{std::move(text)}}};
        return {.steps = {window_step::ShowStatus{std::move(text)}}};
    }
    if (state.confirmation && state.confirmation->specifier == finished.specifier) {
        state.confirmation.reset();
    }
    PageUpdate update;
    // Comes before the page change and the reload because steps run in order: what follows then
    // sees an index that has already let go of the removed packages.
    update.steps.emplace_back(window_step::ForgetRemovedPackages{
        .removed = finished.removed,
        .kept_requirements = finished.stays_as_dependency
                                 ? std::optional<std::string>(finished.specifier)
                                 : std::nullopt});
    // Looks at all the removed packages, so the page of a dependent or orphan that went along is
    // left as well.
    if (page && std::ranges::find(finished.removed, page->reference) != finished.removed.end()) {
        update.steps.emplace_back(window_step::ShowPage{selection::Overview{}, OverviewPage{}});
    }
    update.steps.emplace_back(window_step::ReloadInstalledPackages{});
    update.steps.emplace_back(window_step::ShowStatus{finished_text(finished)});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

} // namespace

PageUpdate uninstall_update(UninstallState& state, Message message,
                            const AutomationsContext& context) {
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

} // namespace tarvex_ui::windows::automations::uninstall
