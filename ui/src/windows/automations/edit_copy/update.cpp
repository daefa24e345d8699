#include "windows/automations/edit_copy/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/edit_copy/tasks.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/update.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::edit_copy {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;

Update refuse(State& state, std::string text) {
    state.edit_copy.status = std::move(text);
    return {};
}

Update handle(State& state, EditCopy) {
    EditCopyState& copy = state.edit_copy;
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    if (!page) return refuse(state, "No package selected.");
    if (copy.copying || !state.cloud.client) return {};
    const std::string& specifier = page->reference;
    const auto& updates = state.updates;
    if (!updates.info || updates.info_for != specifier) {
        return refuse(state, "Package detail not loaded yet.");
    }
    CopySource source = updates.info->resolved;
    // A held-back version does not run: the copy is of the version that does.
    if (updates.held_back && updates.held_back->specifier == specifier) {
        const auto parts = package_index::parse_package_ref(specifier);
        if (!updates.held_back->current_version || !parts) {
            return refuse(state, fmt::format("Couldn't edit a copy: no version of {} runs yet",
                                             updates.held_back->name));
        }
        source = VersionToResolve{parts->first, parts->second, *updates.held_back->current_version};
    }
    std::optional<std::string> nickname =
        tarvex_cloud::account::records::cloud_account_nickname(*state.account);
    if (nickname && nickname->empty()) nickname.reset();
    std::string name = copy_name(specifier, state.packages.index.local());
    const auto entry = std::ranges::find(state.packages.index.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    CopyRequest request{.name = name,
                        .new_specifier = package_index::package_ref_url(nickname, name),
                        .original_specifier = specifier,
                        .source = std::move(source),
                        .was_enabled =
                            entry == state.packages.index.installed().end() || entry->enabled};
    copy.copying = name;
    copy.status = fmt::format("Copying to a local package \u201c{}\u201d\u2026", name);
    return {.task = copy_package_task(
                tarvex_cloud::packages::client::PackageApiClient{*state.cloud.client}, state.home,
                state.server_name, std::move(request)),
            .request = std::nullopt};
}

Update handle(State& state, EditCopyFinished finished) {
    EditCopyState& copy = state.edit_copy;
    if (copy.copying != finished.name) return {};
    copy.copying.reset();
    if (!finished.outcome) {
        copy.status = fmt::format("Couldn't edit a copy: {}", finished.outcome.error());
        return {};
    }
    const std::string& name = finished.name;
    std::string status;
    std::string toast;
    switch (*finished.outcome) {
    case CopyOutcome::ReplacedOriginal:
        status = fmt::format("Editing a copy named \u201c{}\u201d \u2014 it's now active and the "
                             "original installed copy was removed.",
                             name);
        toast = fmt::format("Now editing {} (installed copy removed).", name);
        break;
    case CopyOutcome::Active:
        status = fmt::format(
            "Editing a copy named \u201c{}\u201d \u2014 your local copy is now active.", name);
        toast = fmt::format("Now editing {}.", name);
        break;
    case CopyOutcome::LeftDisabled:
        status = fmt::format("Editing a copy named \u201c{}\u201d \u2014 left disabled so you can "
                             "read it; enable it to run.",
                             name);
        toast = fmt::format("Created local copy {} (disabled).", name);
        break;
    }
    copy.status = std::move(status);
    std::vector<Task> tasks;
    tasks.push_back(package_settings::reload_local_packages(state).task);
    tasks.push_back(package_settings::reload_installed_packages(state).task);
    // Asked, not opened: the unsaved-edits guard holds it back while a form has typed text.
    tasks.push_back(task::done(automations::Message(Navigate{SelectPackage{name}})));
    tasks.push_back(show_status(state, std::move(toast)));
    Task all = task::batch(std::move(tasks));
    if (*finished.outcome == CopyOutcome::LeftDisabled) {
        return {.task = std::move(all), .request = std::nullopt};
    }
    return reloading_sessions(state, std::move(all));
}

} // namespace

Update edit_copy_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::edit_copy
