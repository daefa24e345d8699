/*
 * Turns the messages of the package settings forms into changes of the shared state plus work to
 * run: a handler edits the state and returns a task, window steps, both or nothing. A task's
 * answer comes back as another message, so a flow is a chain such as save, saving flag up, answer,
 * flag down, next dialog or status. Since answers can arrive late, flags like saving_required,
 * finding_required and writing, along with the specifier, decide whether one still counts. Install
 * dialogs start in ask_required_settings and end in finish_install, while the settings section
 * starts in one of the open functions and is filled by PackageSettingsLoaded.
 */
#include "windows/automations/package_settings/update.hpp"

#include "script_packages/package_manifest.hpp"
#include "script_packages/package_params.hpp"
#include "text/utf8.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_settings {
namespace {

using tarvex_records::script_packages::LockedPackage;

// Appended to a status when a save reports true. An install shows it once at its end, a save of
// the section shows it at once.
constexpr std::string_view kFellBack =
    "Saved to a scrambled file on this device: the OS keychain is unavailable.";

// The install's last step: its status, its enabled flag in the requirement index, and, when
// enabled, a reload of the server's sessions.
PageUpdate finish_install(PackageSettingsState& packages, const std::string& specifier,
                          bool enable) {
    // Any dialog still shown or waiting belongs to this install, so both go before the window is
    // told that it is done.
    packages.shown_required.reset();
    packages.queued_required.clear();
    PageUpdate update;
    // Every package the install wrote is enabled as chosen, not only the one asked for.
    update.steps.emplace_back(
        window_step::IndexInstalledPackages{.specifier = specifier, .enabled = enable});
    // The status shows the short name. The full specifier stays in use for the steps, which need
    // it as a key.
    std::string name(package_index::last_path_segment(specifier));
    // What came along is installed as well: the player should not find it in the sidebar unasked.
    if (const auto also = std::exchange(packages.installing_also, {}); !also.empty()) {
        // With name "mapper" and also holding "a" and "b", the status reads "Installed and enabled
        // mapper + a, b (dependencies)."
        name += fmt::format(" + {} (dependencies)", fmt::join(also, ", "));
    }
    std::string text =
        enable ? fmt::format("Installed and enabled {}.", name)
               : fmt::format("Installed {} \u2014 review it, then enable it to run.", name);
    // Exchanging the flag reports the fallback once and leaves it false for the next install, even
    // if several dialogs had raised it.
    if (std::exchange(packages.secret_fell_back, false)) text += fmt::format(" {}", kFellBack);
    update.steps.emplace_back(window_step::ShowStatus{std::move(text)});
    // A package installed disabled gets only its index entry and the status. It becomes neither
    // the starting package nor a reason to reload sessions.
    if (!enable) return update;
    update.steps.emplace_back(window_step::SetStartingPackage{specifier});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

// The next dialog, or the install's end once none waits.
PageUpdate next_or_finish(PackageSettingsState& packages) {
    // The answered or skipped dialog goes first, so that with an empty queue nothing stays on
    // screen when the install ends.
    packages.shown_required.reset();
    if (!packages.queued_required.empty()) {
        packages.shown_required = std::move(packages.queued_required.front());
        packages.queued_required.pop_front();
        return {};
    }
    // Reached also when no dialog was ever needed: an empty list of entries from
    // find_required_settings leads straight here, and the install ends with the choices kept in
    // installing and installing_enabled.
    const std::string installed = packages.installing;
    return finish_install(packages, installed, packages.installing_enabled);
}

// A save or clear of the section reloads the package's sessions only when it runs.
PageUpdate settings_written(const PackageSettingsState& packages, std::string text,
                            const AutomationsContext& context) {
    PageUpdate update{.steps = {window_step::ShowStatus{std::move(text)}}};
    // Needed is judged by the requirement index, so a package counts by what the enabled flags and
    // requirements say together. The caller must have checked that packages.settings is set,
    // because it is dereferenced here.
    if (package_index::package_is_needed(context.packages.requirements(),
                                         packages.settings->specifier)) {
        update.steps.emplace_back(window_step::ReloadSessions{});
    }
    return update;
}

// Applies one edit to the open section, the counterpart of the dialog branch in the
// ParamValueEdited handler. Unlike the dialog, it accepts edits while a write runs; the
// PackageSettingsSaved handler sorts out which of them the write covered.
PageUpdate edit_settings_page(PackageSettingsState& packages, const ParamValueEdited& edited) {
    auto& page = packages.settings;
    if (!page) return {};
    const auto parameter = std::ranges::find(page->parameters, edited.key, &PackageParameter::key);
    // An edit for a key the section does not declare is dropped, which covers a late edit from a
    // section shown before.
    if (parameter == page->parameters.end()) return {};
    if (const auto value = page->values.find(edited.key); value != page->values.end()) {
        apply_param_value_edit(parameter->fields, value->second, edited.edit);
    }
    // package_settings_writes writes an optional value only if its key is marked here, so without
    // the mark the edit would show in the form but never be kept.
    page->edited_keys.insert(edited.key);
    page->message.reset();
    page->saved = false;
    return {};
}

PageUpdate handle(PackageSettingsState& packages, ParamValueEdited edited,
                  const AutomationsContext&) {
    // One message type serves both forms, and this flag tells them apart. The same key may exist
    // in both, so the key alone could not.
    if (!edited.in_required_settings) return edit_settings_page(packages, edited);
    auto& shown = packages.shown_required;
    // The dialog takes no edits while its save runs, so the values on screen stay the ones being
    // written.
    if (!shown || packages.saving_required) return {};
    const auto parameter = std::ranges::find(shown->missing, edited.key, &PackageParameter::key);
    const auto value = shown->values.find(edited.key);
    if (parameter == shown->missing.end() || value == shown->values.end()) return {};
    apply_param_value_edit(parameter->fields, value->second, edited.edit);
    shown->error.reset();
    return {};
}

PageUpdate handle(PackageSettingsState& packages, SaveRequiredSettings,
                  const AutomationsContext& context) {
    if (!packages.shown_required || packages.saving_required) return {};
    auto writes = required_settings_writes(*packages.shown_required);
    // A missing or refused value stops the save before any task starts. The dialog stays open with
    // the text and the user can correct it.
    if (!writes) {
        packages.shown_required->error = std::move(writes.error());
        return {};
    }
    // Raised before the task is returned, so a second Save, a Skip or an edit is ignored until
    // RequiredSettingsSaved lowers it.
    packages.saving_required = true;
    return {.task = save_settings(context.home, context.server_name, context.credentials,
                                  packages.shown_required->specifier, std::move(*writes),
                                  SaveFor::RequiredDialog)};
}

PageUpdate handle(PackageSettingsState& packages, SkipRequiredSettings, const AutomationsContext&) {
    // Skipping writes nothing and moves on. It is refused during a save, since the answer still
    // has to find the dialog it belongs to.
    if (!packages.shown_required || packages.saving_required) return {};
    return next_or_finish(packages);
}

PageUpdate handle(PackageSettingsState& packages, RequiredSettingsFound found,
                  const AutomationsContext&) {
    // Takes one answer per search, and only for the install now under way. If a second install
    // began meanwhile, installing names the newer package and the older answer is dropped without
    // lowering the flag.
    if (!packages.finding_required || found.specifier != packages.installing) return {};
    packages.finding_required = false;
    packages.queued_required.clear();
    // The entries keep their order, and since next_or_finish takes from the front, the installed
    // package's dialog comes before those of its dependencies.
    packages.queued_required.insert(packages.queued_required.end(),
                                    std::make_move_iterator(found.entries.begin()),
                                    std::make_move_iterator(found.entries.end()));
    return next_or_finish(packages);
}

PageUpdate handle(PackageSettingsState& packages, RequiredSettingsSaved saved,
                  const AutomationsContext&) {
    if (!packages.saving_required) return {};
    // Lowered before the specifier is compared, so an answer for a dialog that has since been
    // replaced still unlocks the form.
    packages.saving_required = false;
    auto& shown = packages.shown_required;
    if (!shown || shown->specifier != saved.specifier) return {};
    // On failure the dialog stays as it is with its values, and Save can be tried again. The queue
    // does not advance.
    if (!saved.result) {
        shown->error = fmt::format("Failed to save '{}': {}", saved.result.error().key,
                                   saved.result.error().error);
        return {};
    }
    // Collected with an or because an install may save several dialogs: true from the first and
    // false from the second must still give the fallback notice at the end.
    packages.secret_fell_back |= *saved.result;
    return next_or_finish(packages);
}

PageUpdate handle(PackageSettingsState& packages, SavePackageSettings,
                  const AutomationsContext& context) {
    auto& page = packages.settings;
    if (!page || page->writing) return {};
    auto writes = package_settings_writes(*page);
    if (!writes) {
        page->message = std::move(writes.error());
        page->saved = false;
        return {};
    }
    page->writing = true;
    // A copy of the values as they were when the write began. The fields stay editable meanwhile,
    // and the answer compares against this copy to tell which ones changed.
    page->written_values = page->values;
    return {.task = save_settings(context.home, context.server_name, context.credentials,
                                  page->specifier, std::move(*writes), SaveFor::SettingsPage)};
}

PageUpdate handle(PackageSettingsState& packages, PackageSettingsSaved saved,
                  const AutomationsContext& context) {
    auto& page = packages.settings;
    // The writing flag lives in the page itself, so a page opened afresh starts without it and an
    // answer meant for its predecessor has no effect.
    if (!page || !page->writing || page->specifier != saved.specifier) return {};
    page->writing = false;
    // Taken out before the result is looked at, so the copy, which may hold typed secrets, is gone
    // after a failure too.
    const auto written = std::exchange(page->written_values, {});
    if (!saved.result) {
        page->message = fmt::format("Failed to save '{}': {}", saved.result.error().key,
                                    saved.result.error().error);
        page->saved = false;
        return {};
    }
    for (const PackageParameter& parameter : page->parameters) {
        const auto before = written.find(parameter.key);
        // A parameter without a value when the save began has nothing to compare, so its edited
        // mark is left as it was.
        if (before == written.end()) continue;
        // A field edited while the save ran keeps its new text and stays edited.
        const auto now = page->values.find(parameter.key);
        // Say "10" was saved. If the field still holds "10" it is unchanged and loses its edited
        // mark; if it became "12" during the save, it keeps both the text and the mark for the
        // next save.
        const bool unchanged = now != page->values.end() && now->second == before->second;
        if (tarvex_records::script_packages::package_param_is_secret(parameter)) {
            const auto* text = std::get_if<std::string>(&before->second.value);
            // Trimmed as the save trims it: a blank secret was not written, so it must not be
            // marked as stored.
            if (text && !tarvex_platform::text::trim_white_space(*text).empty()) {
                page->stored_secrets.insert(parameter.key);
                // The form shows a stored secret only as a mark, so the saved text leaves the
                // field. Text typed since the save began is kept.
                if (unchanged) now->second = ParamValue{std::string()};
            }
        }
        if (unchanged) page->edited_keys.erase(parameter.key);
    }
    page->message.reset();
    page->saved = true;
    std::string text = "Saved settings.";
    // The result's value says whether a secret went to the fallback file; a failure has already
    // returned above.
    if (*saved.result) text += fmt::format(" {}", kFellBack);
    return settings_written(packages, std::move(text), context);
}

PageUpdate handle(PackageSettingsState& packages, ClearPackageSecret clear,
                  const AutomationsContext& context) {
    auto& page = packages.settings;
    if (!page || page->writing) return {};
    const auto parameter = std::ranges::find(page->parameters, clear.key, &PackageParameter::key);
    if (parameter == page->parameters.end() ||
        !tarvex_records::script_packages::package_param_is_secret(*parameter)) {
        // Only secrets have a stored entry to delete this way. For another parameter, or an
        // unknown key, no task starts and the page stays unlocked.
        return {};
    }
    // Saving and clearing share this flag, so the two cannot run at once on the same page and race
    // over the same secret.
    page->writing = true;
    return {.task = clear_package_secret(context.home, context.server_name, context.credentials,
                                         page->specifier, std::move(clear.key))};
}

PageUpdate handle(PackageSettingsState& packages, PackageSecretCleared cleared,
                  const AutomationsContext& context) {
    auto& page = packages.settings;
    if (!page || !page->writing || page->specifier != cleared.specifier) return {};
    page->writing = false;
    page->saved = false;
    if (cleared.error) {
        page->message = fmt::format("Failed to clear '{}': {}", cleared.key, *cleared.error);
        return {};
    }
    // The mark and the field change only after the deletion succeeded. After a failure the page
    // still shows the secret as stored.
    page->stored_secrets.erase(cleared.key);
    page->values.insert_or_assign(cleared.key, ParamValue{std::string()});
    page->message.reset();
    return settings_written(packages, "Cleared secret.", context);
}

// Neither the folder nor the cache knew the package: its page's resolve, answered or still on
// its way, says what it declares.
Task settings_from_page(PackageSettingsState& packages, const std::string& specifier,
                        const AutomationsContext& context) {
    const package_page::PackagePageState& page = context.package_page;
    // The package page may already show another package, whose manifest would give the wrong
    // parameters.
    if (page.specifier != specifier) return {};
    // With no info and no load running, no manifest is coming from the page, so there is nothing
    // to wait for.
    if (!page.info && !page.loading) return {};
    // Must be set before take_page_manifest is called, which returns at once without it. While the
    // page still loads, it stays set so that a later call to take_page_manifest can finish the
    // job.
    packages.settings_wait_for_page = true;
    if (!page.info) return {};
    return take_page_manifest(packages, specifier, &page.info->resolved, context);
}

PageUpdate handle(PackageSettingsState& packages, PackageSettingsLoaded loaded,
                  const AutomationsContext& context) {
    // An answer for a page left since is dropped.
    if (packages.settings_for != loaded.page.specifier) return {};
    // An unread manifest differs from one that declares nothing: the first may still be answered
    // by the package page, the second settles that there is no section to show.
    if (!loaded.manifest_read) {
        packages.settings.reset();
        return {.task = settings_from_page(packages, loaded.page.specifier, context)};
    }
    if (loaded.page.parameters.empty()) {
        packages.settings.reset();
    } else {
        packages.settings = std::move(loaded.page);
    }
    return {};
}

// The names of `keys` missing from `others`, `left_out` excepted, sorted so a status reads the
// same each time.
std::vector<std::string> names_beyond(const package_index::KeySet& keys,
                                      const package_index::KeySet& others,
                                      std::string_view left_out) {
    std::vector<std::string> names;
    for (const std::string& key : keys) {
        // The toggled package is left out because the status already names it first.
        if (key == left_out || others.contains(key)) continue;
        names.emplace_back(package_index::last_path_segment(key));
    }
    std::ranges::sort(names);
    return names;
}

bool is_installed(const package_index::PackageIndex& index, std::string_view specifier) {
    return std::ranges::find(index.installed(), specifier, &LockedPackage::specifier) !=
           index.installed().end();
}

// The package open in the package editor, or another of the server's local packages.
bool is_own_local_package(const AutomationsContext& context, std::string_view specifier) {
    const auto& editing = context.editing_package;
    // Local packages are listed by bare name, so each name is turned into a full reference with
    // the user's nickname before it is compared with the specifier.
    const std::optional<std::string> nickname = nickname_of(context);
    const auto names = [&](const std::string& name) {
        return package_index::package_ref_url(nickname, name) == specifier;
    };
    return (editing && names(editing->name)) ||
           std::ranges::any_of(context.packages.local(), names);
}

PageUpdate handle(PackageSettingsState& packages, const TogglePackageEnabled& toggle,
                  const AutomationsContext& context) {
    const auto& index = context.packages.requirements();
    // A package that a needed one requires runs whatever its own switch says.
    if (packages.setting_enabled ||
        !package_index::package_has_no_needed_dependents(index, toggle.specifier)) {
        return {};
    }
    const auto flag = index.enabled_flags.find(toggle.specifier);
    // A package without a flag counts as off: no flag or false gives enable, true gives disable.
    const bool enable = flag == index.enabled_flags.end() || !flag->second;
    const bool installed = is_installed(context.packages, toggle.specifier);
    if (!installed && !is_own_local_package(context, toggle.specifier)) {
        return {
            .steps = {window_step::SetPageNotice{fmt::format(
                "Failed to update enabled state: package {} is not installed", toggle.specifier)}}};
    }
    // From here on a task is certain to start, and its PackageEnabledSet lowers the flag on
    // success and failure alike. Raising it before the early returns above would leave the switch
    // stuck.
    packages.setting_enabled = true;
    // The sessions load only what the lock lists: the user's own package gets its entry on
    // its first switch.
    if (!installed) {
        return {.task = add_own_package(context.home, context.server_name, toggle.specifier),
                .steps = {window_step::SetPageNotice{}}};
    }
    return {.task =
                set_package_enabled(context.home, context.server_name, toggle.specifier, enable),
            .steps = {window_step::SetPageNotice{}}};
}

PageUpdate handle(PackageSettingsState& packages, PackageEnabledSet set,
                  const AutomationsContext& context) {
    if (!packages.setting_enabled) return {};
    packages.setting_enabled = false;
    if (set.error) {
        return {.steps = {window_step::SetPageNotice{
                    fmt::format("Failed to update enabled state: {}", *set.error)}}};
    }
    // What the switch makes needed, worked out on a copy before the window flips it.
    package_index::PackageRequirementIndex switched = context.packages.requirements();
    // The needed set is taken before and after the flag changes, and the difference names the
    // packages that the switch pulls in or lets go.
    const package_index::KeySet before = package_index::needed_packages(switched);
    switched.enabled_flags.insert_or_assign(set.specifier, set.enabled);
    const package_index::KeySet after = package_index::needed_packages(switched);
    // The window's copy of the lock does not list a package that add_own_package has just written,
    // which is how a new entry is recognized here.
    const bool added = !is_installed(context.packages, set.specifier);
    const std::string_view name = package_index::last_path_segment(set.specifier);
    std::string text;
    if (set.enabled) {
        // If before is {A}, after is {A, B, C} and B was switched on, only C remains, giving
        // "Enabled B + C (dependencies)."
        const auto others = names_beyond(after, before, set.specifier);
        text = others.empty()
                   ? fmt::format("Enabled {}.", name)
                   : fmt::format("Enabled {} + {} (dependencies).", name, fmt::join(others, ", "));
    } else {
        // The sets swap places: what was needed before and no longer is. A dependency that another
        // enabled package still requires is in both sets and is not named.
        const auto others = names_beyond(before, after, set.specifier);
        text = others.empty() ? fmt::format("Disabled {}.", name)
                              : fmt::format("Disabled {} + {} (no longer required).", name,
                                            fmt::join(others, ", "));
    }
    PageUpdate update;
    // The window applies the real flag through this step, since the change above touched only the
    // copy.
    update.steps.emplace_back(
        window_step::SetPackageEnabled{.specifier = set.specifier, .enabled = set.enabled});
    update.steps.emplace_back(window_step::ShowStatus{std::move(text)});
    // A new entry joins the window's copy of the lock as the file now has it.
    if (added) update.steps.emplace_back(window_step::ReloadInstalledPackages{});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

PageUpdate handle(PackageSettingsState&, ChoosePackageAlternative choose,
                  const AutomationsContext& context) {
    return {.task = switch_package(context.home, context.server_name, std::move(choose.specifier),
                                   std::move(choose.others))};
}

PageUpdate handle(PackageSettingsState&, const PackageSwitched& switched,
                  const AutomationsContext&) {
    if (switched.error) {
        return {.steps = {
                    window_step::ShowStatus{fmt::format("Couldn't switch: {}", *switched.error)}}};
    }
    // Both lists are reloaded because the task may have added an entry and changed several flags
    // in the lock at once.
    return {.steps = {window_step::ReloadInstalledPackages{}, window_step::ReloadLocalPackages{},
                      window_step::ShowStatus{fmt::format(
                          "Switched to {}.", package_index::last_path_segment(switched.specifier))},
                      window_step::ReloadSessions{}}};
}

PageUpdate handle(PackageSettingsState&, LocalPackagesLoaded loaded, const AutomationsContext&) {
    return {.steps = {window_step::ReplaceLocalPackages{std::move(loaded)}}};
}

PageUpdate handle(PackageSettingsState&, InstalledPackagesLoaded loaded,
                  const AutomationsContext&) {
    // The requirements are asked, and the updates checked, of the index as the lock now has it.
    return {.steps = {window_step::ReplaceInstalledPackages{std::move(loaded.lock)},
                      window_step::RefreshPackageRecords{},
                      window_step::Forward{
                          automations::Message(PackageSettings{AskInstalledRequirements{}})},
                      window_step::CheckInstalledPackages{}}};
}

PageUpdate handle(PackageSettingsState&, AskInstalledRequirements,
                  const AutomationsContext& context) {
    // Without a cloud client there is no registry to ask, so the lists stay unknown.
    if (!context.cloud.client) return {};
    std::vector<Task> tasks;
    for (const auto& entry : context.packages.installed()) {
        // Requirements already on record are not asked again, so repeated reloads cost one call
        // per package still unknown.
        if (context.packages.requirements().requirements.contains(entry.specifier)) continue;
        auto parts = package_index::parse_package_ref(entry.specifier);
        // An entry whose specifier does not split into owner and name cannot be looked up and is
        // passed over, without holding up the others.
        if (!parts) continue;
        std::optional<std::string> version;
        if (const auto* pinned =
                std::get_if<tarvex_records::script_packages::PinnedVersion>(&entry.mode)) {
            // A pinned package is asked about at its pinned version. For any other mode the
            // version stays empty, which asks for the latest.
            version = pinned->version;
        }
        tasks.push_back(resolve_requirements(*context.cloud.client, entry.specifier,
                                             std::move(parts->first), std::move(parts->second),
                                             std::move(version)));
    }
    return {.task = tarvex_toolkit::task::batch(std::move(tasks))};
}

PageUpdate handle(PackageSettingsState&, RequirementsResolved resolved, const AutomationsContext&) {
    // A failure leaves the list unknown; the next reload asks again.
    if (!resolved.requirements) return {};
    return {.steps = {window_step::RecordRequirements{.specifier = std::move(resolved.specifier),
                                                      .requirements =
                                                          std::move(*resolved.requirements)}}};
}

} // namespace

// Rebuilds the index's records from the local packages and, where given, their manifests. The two
// lists are matched by position, so manifests must come from the same listing as index.local().
void refresh_records(package_index::PackageIndex& index, const LocalPackagesLoaded* manifests) {
    std::vector<std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local;
    local.reserve(index.local().size());
    for (std::size_t i = 0; i < index.local().size(); ++i) {
        // Null stands for an unknown manifest: no list given, a list shorter than the names, or a
        // manifest that was not read. The pointers lead into the caller's object, which must stay
        // alive until refresh_records of the index returns.
        const auto* manifest =
            manifests && i < manifests->manifests.size() && manifests->manifests[i]
                ? &*manifests->manifests[i]
                : nullptr;
        local.emplace_back(index.local()[i], manifest);
    }
    index.refresh_records(local);
}

Task open_package_settings(PackageSettingsState& packages, std::string specifier,
                           std::vector<PackageParameter> parameters,
                           const AutomationsContext& context) {
    packages.settings.reset();
    // Copied before specifier is moved into the task below. PackageSettingsLoaded compares its
    // answer with this value, so it has to be in place when the task starts.
    packages.settings_for = specifier;
    return load_settings_page(context.home, context.server_name, context.credentials,
                              std::move(specifier), std::move(parameters));
}

Task open_installed_settings(PackageSettingsState& packages, const std::string& specifier,
                             SettingsManifest fallback, const AutomationsContext& context) {
    // All three are cleared before the lookup, so a package that is not installed ends with no
    // section, and answers still on their way for an earlier page match nothing.
    packages.settings.reset();
    packages.settings_for.reset();
    packages.settings_wait_for_page = false;
    const auto entry =
        std::ranges::find(context.packages.installed(), specifier, &LockedPackage::specifier);
    if (entry == context.packages.installed().end()) return {};
    packages.settings_for = specifier;
    // A null client keeps the task to what is stored on the device. If that yields no manifest,
    // the answer comes with manifest_read false and settings_from_page turns to the package page.
    const auto* client =
        fallback == SettingsManifest::AskRegistry ? context.cloud.client.get() : nullptr;
    return load_installed_settings(context.home, context.server_name, context.credentials, client,
                                   *entry);
}

Task take_page_manifest(PackageSettingsState& packages, const std::string& specifier,
                        const tarvex_records::script_packages::ResolvedPackageWire* resolved,
                        const AutomationsContext& context) {
    // Acts only if settings_from_page asked for it and the section is still meant for this
    // package, so it may be called whenever a page resolve ends.
    if (!packages.settings_wait_for_page || packages.settings_for != specifier) return {};
    // Lowered before the manifest is examined: the wait ends with this answer even if it is null
    // or unreadable, and a second one is ignored.
    packages.settings_wait_for_page = false;
    if (resolved == nullptr) return {};
    auto manifest =
        tarvex_records::script_packages::package_manifest_from_value(resolved->manifest);
    if (!manifest) return {};
    return load_settings_page(context.home, context.server_name, context.credentials, specifier,
                              std::move(manifest->params));
}

Task reload_local_packages(const AutomationsContext& context) {
    return load_local_packages(context.home, context.server_name);
}

Task reload_installed_packages(const AutomationsContext& context) {
    std::optional<std::string> nickname;
    // The nickname is passed only while a client exists; otherwise the task gets none and treats
    // the owner as unknown.
    if (context.cloud.client) {
        nickname = tarvex_cloud::account::records::cloud_account_nickname(context.account);
    }
    return load_installed_packages(context.home, context.server_name, std::move(nickname));
}

Task ask_required_settings(PackageSettingsState& held, std::string specifier, bool enable,
                           std::vector<InstalledSettings> packages,
                           const AutomationsContext& context) {
    // Drops what an earlier install left behind, including its unreported fallback, so its dialogs
    // and notices cannot show up under this one.
    held.shown_required.reset();
    held.queued_required.clear();
    held.secret_fell_back = false;
    held.finding_required = true;
    // RequiredSettingsFound is matched against this name. It is copied here because specifier is
    // moved into the task below.
    held.installing = specifier;
    held.installing_enabled = enable;
    held.installing_also.clear();
    // The first package is the one asked for, so counting starts at 1: three packages give two
    // names for the status, one or none gives no names. The names must be read before packages is
    // moved away.
    for (std::size_t i = 1; i < packages.size(); ++i)
        held.installing_also.push_back(packages[i].name);
    return find_required_settings(context.home, context.server_name, context.credentials,
                                  std::move(specifier), enable, std::move(packages));
}

PageUpdate package_settings_update(PackageSettingsState& state, Message message,
                                   const AutomationsContext& context) {
    // The type held by the message picks the handle overload at compile time, so a new message
    // type needs its own overload here. The message is owned by this call, which is why its
    // content can be moved into the handler.
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

} // namespace tarvex_ui::windows::automations::package_settings
