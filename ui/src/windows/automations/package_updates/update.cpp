/*
 * Turns messages and page events into changes of `UpdatesState` and a `PageUpdate`: a task to run
 * and steps for the window. Background checks start in `check_installed_packages` and return as
 * `UpdateChecked`; the open package goes from `open_installed_package` to `take_version_info`.
 * Both paths use `record_resolution`, which stores versions and decides whether a package is held
 * for consent, but only `take_version_info` fills the held-back card. Lock changes run as tasks,
 * and the window's entry follows once a written message reports success. `writing` admits one
 * user-started lock write at a time.
 */
#include "windows/automations/package_updates/update.hpp"

#include "build/build_info.hpp"
#include "script_packages/permission_rules.hpp"
#include "semver/min_client_version.hpp"
#include "semver/version.hpp"
#include "text/ascii.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_updates/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_updates {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
using script_packages::LockedPackage;

std::optional<PackageApiClient> api_of(const AutomationsContext& context) {
    if (!context.cloud.client) return std::nullopt;
    return PackageApiClient{*context.cloud.client};
}

// Searches the window's copy of the lock, not the file. The pointer leads into the index's own
// list, so it must not be kept beyond a change of that list; null means not installed.
const LockedPackage* lock_entry(const package_index::PackageIndex& index,
                                std::string_view specifier) {
    const auto found = std::ranges::find(index.installed(), specifier, &LockedPackage::specifier);
    return found == index.installed().end() ? nullptr : &*found;
}

// None for a missing entry and for one that tracks the latest version alike; the check then asks
// without naming a version.
std::optional<std::string> pinned_version(const LockedPackage* entry) {
    if (!entry) return std::nullopt;
    if (const auto* pinned = std::get_if<script_packages::PinnedVersion>(&entry->mode)) {
        return pinned->version;
    }
    return std::nullopt;
}

// Null when another kind of page is shown. The pointer leads into the page held by the context and
// is good only as long as that page is.
const std::string* open_package(const AutomationsPage& shown) {
    const auto* page = std::get_if<PackageDetailPage>(&shown);
    return page ? &page->reference : nullptr;
}

// A build version that does not parse becomes a default `Version`, so the minimum version check
// still has something to compare with.
tarvex_platform::semver::Version program_version() {
    auto parsed = tarvex_platform::semver::parse(tarvex_records::build::version());
    return parsed ? std::move(*parsed) : tarvex_platform::semver::Version{};
}

// Cloud packages only: a local install answers from its folder, never from the registry.
std::optional<std::pair<std::string, std::string>> registry_parts(std::string_view specifier) {
    auto parts = package_index::parse_package_ref(specifier);
    if (!parts || parts->first == "local") return std::nullopt;
    return parts;
}

} // namespace

// Shared by the background check and the open page, so both judge a package by the same rule.
// Works for a package without a lock entry too: its versions and requirements are recorded, and it
// is not held.
PageUpdate record_resolution(UpdatesState& updates, const std::string& specifier,
                             const script_packages::ResolvedPackageWire& resolved,
                             const PackagePermissions& requested,
                             const AutomationsContext& context) {
    updates.resolved_versions.insert_or_assign(specifier, resolved.version);
    std::vector<package_index::PackageRequirement> requirements;
    for (const auto& dependency : resolved.dependencies) {
        std::string reference =
            script_packages::package_specifier(dependency.owner_nickname, dependency.name);
        // The map takes the reference before the next line moves it into the requirement; swapped,
        // the version would be stored under a moved-from key.
        updates.resolved_versions.insert_or_assign(reference, dependency.resolved_version);
        requirements.push_back({.key = std::move(reference), .range = dependency.range});
    }
    const LockedPackage* entry = lock_entry(context.packages, specifier);
    // Held only when the entry is installed, not trusted, and asks for something its consent does
    // not cover. An entry without a recorded consent is treated as having consented to nothing, so
    // any request holds it.
    const bool blocked =
        entry && !entry->trusted &&
        !script_packages::permissions_covered_by(
            requested, entry->consented_permissions.value_or(PackagePermissions{}));
    // The hold step is sent with `held` false as well, which releases a package whose new version
    // no longer asks for too much.
    return {.steps = {window_step::RecordRequirements{.specifier = specifier,
                                                      .requirements = std::move(requirements)},
                      window_step::HoldForConsent{.specifier = specifier, .held = blocked}}};
}

PageUpdate take_version_info(UpdatesState& updates, const std::string& specifier,
                             std::optional<InstalledVersionInfo> loaded,
                             const AutomationsContext& context) {
    // Compared before any state changes: an answer for package A that arrives while B is open must
    // not end B's loading or replace its card.
    const std::string* open = open_package(context.page);
    if (!open || *open != specifier) return {};
    updates.loading = false;
    // The page says why it has nothing; the review keeps what it showed.
    if (!loaded) return {};
    InstalledVersionInfo& info = *loaded;
    const PackagePermissions& requested = info.closure.permissions;
    // The card is worked out afresh from each successful load, so an update that no longer needs
    // the user's action disappears.
    updates.held_back.reset();
    PageUpdate update;
    if (const LockedPackage* entry = lock_entry(context.packages, specifier)) {
        update = record_resolution(updates, specifier, info.resolved, requested, context);
        HeldBackUpdate held{.specifier = entry->specifier,
                            .name = std::string(package_index::last_path_segment(entry->specifier)),
                            .held_version = info.resolved.version,
                            .added = {},
                            .requested = requested,
                            .current_version = entry->last_resolved_version,
                            .min_version_message = std::nullopt};
        const PackagePermissions consent =
            entry->consented_permissions.value_or(PackagePermissions{});
        // The program version comes before consent and applies to trusted entries too. In this
        // case `added` stays empty, and `GrantAndUpdate` refuses the card because of the message.
        if (auto message = tarvex_platform::semver::validate_min_version(info.closure.min_version,
                                                                         program_version())) {
            held.min_version_message = std::move(message);
            updates.held_back = std::move(held);
        } else if (!entry->trusted) {
            // A package running without its sandbox has nothing to review.
            held.added = script_packages::permissions_added(requested, consent);
            // Compares in both directions. With a consent of {A} and a request of {A, B}, `added`
            // is {B} and the card is shown. With a consent of {A, B} and a request of {A}, nothing
            // is added, but B is left over, so the consent is narrowed to {A} without asking. When
            // both are equal, nothing is written.
            if (!script_packages::permissions_is_empty(held.added)) {
                updates.held_back = std::move(held);
            } else if (!script_packages::permissions_is_empty(
                           script_packages::permissions_added(consent, requested))) {
                // Passes `granted` as false and leaves `writing` alone, so this automatic write
                // does not block the user's buttons.
                update.task = write_consent(context.home, context.server_name, entry->specifier,
                                            requested, false);
            }
        }
    }
    updates.info_for = specifier;
    // Moved last: `requested` and the values copied into the card are read through references into
    // this object.
    updates.info = std::move(info);
    return update;
}

namespace {

PageUpdate handle(UpdatesState& updates, UpdateChecked checked, const AutomationsContext& context) {
    // A failed check leaves no mark, so the next reload checks again.
    if (!checked.checked) return {};
    // This mark, not `resolved_versions`, is what `check_installed_packages` consults. Recording
    // touches no card: a background check can hold a package, but its review appears when the page
    // is opened.
    updates.checked.insert(checked.specifier);
    return record_resolution(updates, checked.specifier, checked.checked->resolved,
                             checked.checked->permissions, context);
}

PageUpdate handle(UpdatesState& updates, GrantAndUpdate, const AutomationsContext& context) {
    // The card stays up while the write runs, so a failure leaves it there for another try. A
    // second click meets `writing` and does nothing.
    if (!updates.held_back || updates.held_back->min_version_message || updates.writing) return {};
    updates.writing = true;
    // Sends the full `requested` set, since the write replaces the consent; sending just `added`
    // would drop what was granted before.
    return {.task = write_consent(context.home, context.server_name, updates.held_back->specifier,
                                  updates.held_back->requested, true),
            .steps = {window_step::SetPageNotice{}}};
}

PageUpdate handle(UpdatesState& updates, DismissHeldBackUpdate, const AutomationsContext&) {
    updates.held_back.reset();
    return {};
}

PageUpdate handle(UpdatesState& updates, SetPackageUpdateMode set,
                  const AutomationsContext& context) {
    const std::string* open = open_package(context.page);
    // Needs an open package that is installed, as the mode is stored in its lock entry. The entry
    // in the window keeps the old mode until `UpdateModeWritten` reports success.
    if (!open || updates.writing || !lock_entry(context.packages, *open)) return {};
    script_packages::UpdateMode mode = script_packages::AutoUpdate{};
    if (set.version) mode = script_packages::PinnedVersion{std::move(*set.version)};
    updates.writing = true;
    return {.task = write_update_mode(context.home, context.server_name, *open, std::move(mode))};
}

// Copies a consent the lock took into the window's entry.
window_step::SetLockField taken_consent(const ConsentWritten& written) {
    return {.specifier = written.specifier,
            .field = window_step::lock_field::Consent{written.permissions}};
}

PageUpdate handle(UpdatesState& updates, ConsentWritten written, const AutomationsContext&) {
    // Leaves before `writing` is cleared: a narrowing never set it, and clearing it here would
    // lift the guard of a user's write still under way.
    if (!written.granted) {
        // A narrowing that could not be written is tried again at the next look.
        if (written.error) return {};
        return {.steps = {taken_consent(written)}};
    }
    updates.writing = false;
    // The user may have opened another package while the consent was written. Its card must then
    // survive, so the card is cleared only when it belongs to the specifier just written.
    const bool shown = updates.held_back && updates.held_back->specifier == written.specifier;
    if (written.error) {
        return {.steps = {window_step::SetPageNotice{
                    fmt::format("Failed to record consent: {}", *written.error)}}};
    }
    // Fallback for a card that is gone: "nick/tool" gives "tool". The name is taken from the card
    // before the reset destroys it.
    std::string name(package_index::last_path_segment(written.specifier));
    if (shown) {
        name = updates.held_back->name;
        updates.held_back.reset();
    }
    PageUpdate update;
    // The new consent and the release of the hold are listed before the session reload, which is
    // meant to find the package no longer held.
    update.steps.emplace_back(taken_consent(written));
    update.steps.emplace_back(
        window_step::HoldForConsent{.specifier = written.specifier, .held = false});
    update.steps.emplace_back(
        window_step::ShowStatus{fmt::format("Updated permissions for {}", name)});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

PageUpdate handle(UpdatesState& updates, UpdateModeWritten written,
                  const AutomationsContext& context) {
    // Cleared on failure too, otherwise one failed write would block later grants and mode
    // changes.
    updates.writing = false;
    if (written.error) {
        return {.steps = {window_step::SetPageNotice{
                    fmt::format("Couldn't change the update mode: {}", *written.error)}}};
    }
    PageUpdate update;
    update.steps.emplace_back(window_step::SetLockField{
        .specifier = written.specifier, .field = window_step::lock_field::Mode{written.mode}});
    const std::string* open = open_package(context.page);
    // The page and the review load the version the new mode picks.
    if (open && *open == written.specifier) {
        update.steps.emplace_back(window_step::ReopenPackagePage{written.specifier});
    }
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

// `Restored` also reloads the sessions, because the entry is enabled again. Outcomes of
// `settle_deleted_package_install` and `prune_account_installs` both arrive here.
PageUpdate handle(UpdatesState&, AccountInstallChecked checked, const AutomationsContext&) {
    switch (checked.outcome) {
    case AccountInstallOutcome::Removed:
        return {.steps = {window_step::ReloadInstalledPackages{}}};
    case AccountInstallOutcome::Restored:
        return {.steps = {window_step::ReloadInstalledPackages{}, window_step::ReloadSessions{}}};
    case AccountInstallOutcome::Unchanged:
        break;
    }
    return {};
}

} // namespace

// Overload resolution picks the handler, so a new alternative of `Message` needs its own `handle`
// or this does not compile. The message is owned here, which lets handlers take their alternative
// by move.
PageUpdate updates_update(UpdatesState& state, Message message, const AutomationsContext& context) {
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

// Drops what belonged to the previous package, but leaves `writing` set, since a write started
// there may still be running. The copy status is kept while a copy is in progress.
void open_installed_package(UpdatesState& updates, edit_copy::EditCopyState& copy,
                            const std::string& specifier, const AutomationsContext& context) {
    updates.loading = false;
    updates.info.reset();
    updates.info_for.reset();
    updates.held_back.reset();
    if (!copy.copying) copy.status.reset();
    // True only when a load can bring an answer: with a cloud client, for a registry package that
    // is installed. For a local package it stays false, and the page does not wait.
    updates.loading =
        api_of(context) && registry_parts(specifier) && lock_entry(context.packages, specifier);
}

PageUpdate check_installed_packages(const UpdatesState& updates,
                                    const AutomationsContext& context) {
    const auto api = api_of(context);
    if (!api) return {};
    std::vector<Task> tasks;
    for (const LockedPackage& entry : context.packages.installed()) {
        // The mark is set when a check succeeds, not when it is sent, so a reload that comes
        // before the answer asks again.
        if (updates.checked.contains(entry.specifier)) continue;
        auto parts = registry_parts(entry.specifier);
        if (!parts) continue;
        tasks.push_back(check_update(*api, entry.specifier, std::move(parts->first),
                                     std::move(parts->second), pinned_version(&entry)));
    }
    // Candidates for pruning are installs under the user's own nickname; they are collected at
    // each call, whether or not `checked` holds them. With the prefix "nick/", the entry
    // "nick/tool" gives the name "tool".
    if (const auto nickname = nickname_of(context)) {
        const std::string prefix = script_packages::package_specifier(*nickname, "");
        std::vector<std::string> names;
        for (const LockedPackage& entry : context.packages.installed()) {
            if (!entry.specifier.starts_with(prefix)) continue;
            std::string name = entry.specifier.substr(prefix.size());
            // Case is ignored here, so a local folder "Tool" also protects the entry "nick/tool".
            // The task looks at the disk again before it removes anything, as this list may be out
            // of date by then.
            const bool local =
                std::ranges::any_of(context.packages.local(), [&](const auto& folder) {
                    return tarvex_platform::text::equals_ignoring_ascii_case(folder, name);
                });
            if (!local && std::ranges::find(names, name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
        if (!names.empty()) {
            tasks.push_back(prune_account_installs(*api, context.home, context.server_name,
                                                   *nickname, std::move(names)));
        }
    }
    return {.task = task::batch(std::move(tasks))};
}

PageUpdate after_local_package_deleted(const std::string& name, const AutomationsContext& context) {
    const auto api = api_of(context);
    const auto nickname = nickname_of(context);
    if (!api || !nickname) return {};
    std::string specifier = script_packages::package_specifier(*nickname, name);
    // Without an account install of the same name there is nothing to settle, so no registry call
    // is made. The task searches the lock itself again, because this is only the window's copy.
    if (!lock_entry(context.packages, specifier)) return {};
    return {.task = check_deleted_package_install(*api, context.home, context.server_name,
                                                  *nickname, name, std::move(specifier))};
}

} // namespace tarvex_ui::windows::automations::package_updates
