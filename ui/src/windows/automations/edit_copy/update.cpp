#include "windows/automations/edit_copy/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/edit_copy/tasks.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::edit_copy {
namespace {

namespace script_packages = tarvex_records::script_packages;

PageUpdate refuse(EditCopyState& state, std::string text) {
    state.status = std::move(text);
    return {};
}

PageUpdate handle(EditCopyState& copy, EditCopy, const AutomationsContext& context) {
    const auto* page = std::get_if<PackageDetailPage>(&context.page);
    if (!page) return refuse(copy, "No package selected.");
    if (copy.copying || !context.cloud.client) return {};
    const std::string& specifier = page->reference;
    const auto& updates = context.updates;
    if (!updates.info || updates.info_for != specifier) {
        return refuse(copy, "Package detail not loaded yet.");
    }
    CopySource source = updates.info->resolved;
    // A held-back version does not run: the copy is of the version that does.
    if (updates.held_back && updates.held_back->specifier == specifier) {
        const auto parts = package_index::parse_package_ref(specifier);
        if (!updates.held_back->current_version || !parts) {
            return refuse(copy, fmt::format("Couldn't edit a copy: no version of {} runs yet",
                                            updates.held_back->name));
        }
        source = VersionToResolve{parts->first, parts->second, *updates.held_back->current_version};
    }
    std::optional<std::string> nickname = nickname_of(context);
    std::string name = copy_name(specifier, context.packages.local());
    const auto entry = std::ranges::find(context.packages.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    CopyRequest request{.name = name,
                        .new_specifier = package_index::package_ref_url(nickname, name),
                        .original_specifier = specifier,
                        .source = std::move(source),
                        .was_enabled =
                            entry == context.packages.installed().end() || entry->enabled};
    copy.copying = name;
    copy.status = fmt::format("Copying to a local package \u201c{}\u201d\u2026", name);
    return {.task = copy_package_task(
                tarvex_cloud::packages::client::PackageApiClient{*context.cloud.client},
                context.home, context.server_name, std::move(request))};
}

PageUpdate handle(EditCopyState& copy, EditCopyFinished finished, const AutomationsContext&) {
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
    PageUpdate update;
    update.steps.emplace_back(window_step::ReloadLocalPackages{});
    update.steps.emplace_back(window_step::ReloadInstalledPackages{});
    // Asked, not opened: the unsaved-edits guard holds it back while a form has typed text.
    update.steps.emplace_back(
        window_step::Send{automations::Message(Navigate{SelectPackage{name}})});
    update.steps.emplace_back(window_step::ShowStatus{std::move(toast)});
    if (*finished.outcome != CopyOutcome::LeftDisabled) {
        update.steps.emplace_back(window_step::ReloadSessions{});
    }
    return update;
}

} // namespace

PageUpdate edit_copy_update(EditCopyState& state, Message message,
                            const AutomationsContext& context) {
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

} // namespace tarvex_ui::windows::automations::edit_copy
