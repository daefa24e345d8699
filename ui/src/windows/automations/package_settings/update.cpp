#include "windows/automations/package_settings/update.hpp"

#include "script_packages/package_manifest.hpp"
#include "script_packages/package_params.hpp"
#include "text/utf8.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_updates/update.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_settings {
namespace {

constexpr std::string_view kFellBack =
    "Saved to a scrambled file on this device: the OS keychain is unavailable.";

// The next dialog, or the install's end once none waits.
Update next_or_finish(State& state) {
    PackagesState& packages = state.packages;
    packages.shown_required.reset();
    if (!packages.queued_required.empty()) {
        packages.shown_required = std::move(packages.queued_required.front());
        packages.queued_required.pop_front();
        return {};
    }
    const std::string installed = packages.installing;
    return finish_install(state, installed, packages.installing_enabled);
}

// A save or clear of the section reloads the package's sessions only when it runs.
Update settings_written(State& state, std::string text) {
    Task status = show_status(state, std::move(text));
    const auto& page = *state.packages.settings;
    if (package_index::package_is_needed(state.packages.index.requirements(), page.specifier)) {
        return reloading_sessions(state, std::move(status));
    }
    return {.task = std::move(status), .request = std::nullopt};
}

Update edit_settings_page(State& state, const ParamValueEdited& edited) {
    auto& page = state.packages.settings;
    if (!page) return {};
    const auto parameter = std::ranges::find(page->parameters, edited.key, &PackageParameter::key);
    if (parameter == page->parameters.end()) return {};
    if (const auto value = page->values.find(edited.key); value != page->values.end()) {
        apply_param_value_edit(parameter->fields, value->second, edited.edit);
    }
    page->edited_keys.insert(edited.key);
    page->message.reset();
    page->saved = false;
    return {};
}

Update handle(State& state, ParamValueEdited edited) {
    if (!edited.in_required_settings) return edit_settings_page(state, edited);
    auto& shown = state.packages.shown_required;
    if (!shown || state.packages.saving_required) return {};
    const auto parameter = std::ranges::find(shown->missing, edited.key, &PackageParameter::key);
    const auto value = shown->values.find(edited.key);
    if (parameter == shown->missing.end() || value == shown->values.end()) return {};
    apply_param_value_edit(parameter->fields, value->second, edited.edit);
    shown->error.reset();
    return {};
}

Update handle(State& state, SaveRequiredSettings) {
    PackagesState& packages = state.packages;
    if (!packages.shown_required || packages.saving_required) return {};
    auto writes = required_settings_writes(*packages.shown_required);
    if (!writes) {
        packages.shown_required->error = std::move(writes.error());
        return {};
    }
    packages.saving_required = true;
    return {.task = save_settings(state.home, state.server_name, packages.credentials,
                                  packages.shown_required->specifier, std::move(*writes),
                                  SaveFor::RequiredDialog),
            .request = std::nullopt};
}

Update handle(State& state, SkipRequiredSettings) {
    PackagesState& packages = state.packages;
    if (!packages.shown_required || packages.saving_required) return {};
    return next_or_finish(state);
}

Update handle(State& state, RequiredSettingsFound found) {
    PackagesState& packages = state.packages;
    if (!packages.finding_required || found.specifier != packages.installing) return {};
    packages.finding_required = false;
    packages.queued_required.clear();
    packages.queued_required.insert(packages.queued_required.end(),
                                    std::make_move_iterator(found.entries.begin()),
                                    std::make_move_iterator(found.entries.end()));
    return next_or_finish(state);
}

Update handle(State& state, RequiredSettingsSaved saved) {
    PackagesState& packages = state.packages;
    if (!packages.saving_required) return {};
    packages.saving_required = false;
    auto& shown = packages.shown_required;
    if (!shown || shown->specifier != saved.specifier) return {};
    if (!saved.result) {
        shown->error = fmt::format("Failed to save '{}': {}", saved.result.error().key,
                                   saved.result.error().error);
        return {};
    }
    packages.secret_fell_back |= *saved.result;
    return next_or_finish(state);
}

Update handle(State& state, SavePackageSettings) {
    auto& page = state.packages.settings;
    if (!page || page->writing) return {};
    auto writes = package_settings_writes(*page);
    if (!writes) {
        page->message = std::move(writes.error());
        page->saved = false;
        return {};
    }
    page->writing = true;
    page->written_values = page->values;
    return {.task = save_settings(state.home, state.server_name, state.packages.credentials,
                                  page->specifier, std::move(*writes), SaveFor::SettingsPage),
            .request = std::nullopt};
}

Update handle(State& state, PackageSettingsSaved saved) {
    auto& page = state.packages.settings;
    if (!page || !page->writing || page->specifier != saved.specifier) return {};
    page->writing = false;
    const auto written = std::exchange(page->written_values, {});
    if (!saved.result) {
        page->message = fmt::format("Failed to save '{}': {}", saved.result.error().key,
                                    saved.result.error().error);
        page->saved = false;
        return {};
    }
    for (const PackageParameter& parameter : page->parameters) {
        const auto before = written.find(parameter.key);
        if (before == written.end()) continue;
        // A field edited while the save ran keeps its new text and stays edited.
        const auto now = page->values.find(parameter.key);
        const bool unchanged = now != page->values.end() && now->second == before->second;
        if (tarvex_records::script_packages::package_param_is_secret(parameter)) {
            const auto* text = std::get_if<std::string>(&before->second.value);
            if (text && !tarvex_platform::text::trim_white_space(*text).empty()) {
                page->stored_secrets.insert(parameter.key);
                if (unchanged) now->second = ParamValue{std::string()};
            }
        }
        if (unchanged) page->edited_keys.erase(parameter.key);
    }
    page->message.reset();
    page->saved = true;
    std::string text = "Saved settings.";
    if (*saved.result) text += fmt::format(" {}", kFellBack);
    return settings_written(state, std::move(text));
}

Update handle(State& state, ClearPackageSecret clear) {
    auto& page = state.packages.settings;
    if (!page || page->writing) return {};
    const auto parameter = std::ranges::find(page->parameters, clear.key, &PackageParameter::key);
    if (parameter == page->parameters.end() ||
        !tarvex_records::script_packages::package_param_is_secret(*parameter)) {
        return {};
    }
    page->writing = true;
    return {.task = clear_package_secret(state.home, state.server_name, state.packages.credentials,
                                         page->specifier, std::move(clear.key)),
            .request = std::nullopt};
}

Update handle(State& state, PackageSecretCleared cleared) {
    auto& page = state.packages.settings;
    if (!page || !page->writing || page->specifier != cleared.specifier) return {};
    page->writing = false;
    page->saved = false;
    if (cleared.error) {
        page->message = fmt::format("Failed to clear '{}': {}", cleared.key, *cleared.error);
        return {};
    }
    page->stored_secrets.erase(cleared.key);
    page->values.insert_or_assign(cleared.key, ParamValue{std::string()});
    page->message.reset();
    return settings_written(state, "Cleared secret.");
}

// Neither the folder nor the cache knew the package: its page's resolve, answered or still on
// its way, says what it declares.
Update settings_from_page(State& state, const std::string& specifier) {
    const package_page::PackagePageState& page = state.package_page;
    if (page.specifier != specifier) return {};
    if (!page.info && !page.loading) return {};
    state.packages.settings_wait_for_page = true;
    if (!page.info) return {};
    return take_page_manifest(state, specifier, &page.info->resolved);
}

Update handle(State& state, PackageSettingsLoaded loaded) {
    PackagesState& packages = state.packages;
    // An answer for a page left since is dropped.
    if (packages.settings_for != loaded.page.specifier) return {};
    if (!loaded.manifest_read) {
        packages.settings.reset();
        return settings_from_page(state, loaded.page.specifier);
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
        if (key == left_out || others.contains(key)) continue;
        names.emplace_back(package_index::last_path_segment(key));
    }
    std::ranges::sort(names);
    return names;
}

bool is_installed(const State& state, std::string_view specifier) {
    return std::ranges::find(state.packages.index.installed(), specifier,
                             &tarvex_records::script_packages::LockedPackage::specifier) !=
           state.packages.index.installed().end();
}

// The package open in the package editor, or another of the server's local packages.
bool is_own_local_package(const State& state, std::string_view specifier) {
    const auto& editing = state.package_editor.editing_package;
    const auto names = [&](const std::string& name) {
        return package_editor::package_ref_url(state, name) == specifier;
    };
    return (editing && names(editing->name)) ||
           std::ranges::any_of(state.packages.index.local(), names);
}

Update handle(State& state, const TogglePackageEnabled& toggle) {
    PackagesState& packages = state.packages;
    auto& index = packages.index.requirements();
    // A package that a needed one requires runs whatever its own switch says.
    if (packages.setting_enabled ||
        !package_index::package_has_no_needed_dependents(index, toggle.specifier)) {
        return {};
    }
    const auto flag = index.enabled_flags.find(toggle.specifier);
    const bool enable = flag == index.enabled_flags.end() || !flag->second;
    const bool installed = is_installed(state, toggle.specifier);
    if (!installed && !is_own_local_package(state, toggle.specifier)) {
        packages.page_notice = fmt::format(
            "Failed to update enabled state: package {} is not installed", toggle.specifier);
        return {};
    }
    packages.page_notice.reset();
    packages.setting_enabled = true;
    // The sessions load only what the lock lists: the user's own package gets its entry on
    // its first switch.
    if (!installed) {
        return {.task = add_own_package(state.home, state.server_name, toggle.specifier),
                .request = std::nullopt};
    }
    return {.task = set_package_enabled(state.home, state.server_name, toggle.specifier, enable),
            .request = std::nullopt};
}

Update handle(State& state, PackageEnabledSet set) {
    PackagesState& packages = state.packages;
    if (!packages.setting_enabled) return {};
    packages.setting_enabled = false;
    if (set.error) {
        packages.page_notice = fmt::format("Failed to update enabled state: {}", *set.error);
        return {};
    }
    package_index::PackageIndex& index = packages.index;
    const package_index::KeySet before = package_index::needed_packages(index.requirements());
    index.set_enabled_flag(set.specifier, set.enabled);
    const bool added = !index.edit_installed(
        set.specifier, [&](tarvex_records::script_packages::LockedPackage& entry) {
            entry.enabled = set.enabled;
        });
    const package_index::KeySet after = package_index::needed_packages(index.requirements());
    const std::string_view name = package_index::last_path_segment(set.specifier);
    std::string text;
    if (set.enabled) {
        const auto others = names_beyond(after, before, set.specifier);
        text = others.empty()
                   ? fmt::format("Enabled {}.", name)
                   : fmt::format("Enabled {} + {} (dependencies).", name, fmt::join(others, ", "));
    } else {
        const auto others = names_beyond(before, after, set.specifier);
        text = others.empty() ? fmt::format("Disabled {}.", name)
                              : fmt::format("Disabled {} + {} (no longer required).", name,
                                            fmt::join(others, ", "));
    }
    Task shown = show_status(state, std::move(text));
    // A new entry joins the window's copy of the lock as the file now has it.
    if (added) {
        shown = tarvex_toolkit::task::batch<automations::Message>(
            {std::move(shown), reload_installed_packages(state).task});
    }
    return reloading_sessions(state, std::move(shown));
}

Update handle(State& state, ChoosePackageAlternative choose) {
    return {.task = switch_package(state.home, state.server_name, std::move(choose.specifier),
                                   std::move(choose.others)),
            .request = std::nullopt};
}

Update handle(State& state, const PackageSwitched& switched) {
    if (switched.error) {
        return {.task = show_status(state, fmt::format("Couldn't switch: {}", *switched.error)),
                .request = std::nullopt};
    }
    std::vector<Task> tasks;
    tasks.push_back(reload_installed_packages(state).task);
    tasks.push_back(reload_local_packages(state).task);
    tasks.push_back(
        show_status(state, fmt::format("Switched to {}.",
                                       package_index::last_path_segment(switched.specifier))));
    return reloading_sessions(state, tarvex_toolkit::task::batch(std::move(tasks)));
}

// The lock's keys and flags, and the local packages' keys; a local manifest (by name) replaces
// that package's requirement list.
void rebuild_index(State& state, const LocalPackagesLoaded* manifests) {
    std::vector<std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local;
    local.reserve(state.packages.index.local().size());
    for (std::size_t i = 0; i < state.packages.index.local().size(); ++i) {
        const auto* manifest =
            manifests && i < manifests->manifests.size() && manifests->manifests[i]
                ? &*manifests->manifests[i]
                : nullptr;
        local.emplace_back(state.packages.index.local()[i], manifest);
    }
    state.packages.index.refresh_records(local);
}

Task request_installed_requirements(const State& state) {
    std::vector<Task> tasks;
    if (!state.cloud.client) return Task();
    for (const auto& entry : state.packages.index.installed()) {
        if (state.packages.index.requirements().requirements.contains(entry.specifier)) continue;
        auto parts = package_index::parse_package_ref(entry.specifier);
        if (!parts) continue;
        std::optional<std::string> version;
        if (const auto* pinned =
                std::get_if<tarvex_records::script_packages::PinnedVersion>(&entry.mode)) {
            version = pinned->version;
        }
        tasks.push_back(resolve_requirements(*state.cloud.client, entry.specifier,
                                             std::move(parts->first), std::move(parts->second),
                                             std::move(version)));
    }
    return tarvex_toolkit::task::batch(std::move(tasks));
}

Update handle(State& state, LocalPackagesLoaded loaded) {
    state.packages.index.replace_local(loaded.names);
    rebuild_index(state, &loaded);
    return {};
}

Update handle(State& state, InstalledPackagesLoaded loaded) {
    state.packages.index.replace_installed(std::move(loaded.lock));
    rebuild_index(state, nullptr);
    std::vector<Task> tasks;
    tasks.push_back(request_installed_requirements(state));
    tasks.push_back(package_updates::check_installed_packages(state));
    return {.task = tarvex_toolkit::task::batch(std::move(tasks)), .request = std::nullopt};
}

Update handle(State& state, const RequirementsResolved& resolved) {
    // A failure leaves the list unknown; the next reload asks again.
    if (resolved.requirements) {
        state.packages.index.record_requirements(resolved.specifier, *resolved.requirements);
    }
    return {};
}

} // namespace

Update open_package_settings(State& state, std::string specifier,
                             std::vector<PackageParameter> parameters) {
    state.packages.settings.reset();
    state.packages.settings_for = specifier;
    return {.task = load_settings_page(state.home, state.server_name, state.packages.credentials,
                                       std::move(specifier), std::move(parameters)),
            .request = std::nullopt};
}

Update open_installed_settings(State& state, const std::string& specifier,
                               SettingsManifest fallback) {
    state.packages.settings.reset();
    state.packages.settings_for.reset();
    state.packages.settings_wait_for_page = false;
    const auto entry =
        std::ranges::find(state.packages.index.installed(), specifier,
                          &tarvex_records::script_packages::LockedPackage::specifier);
    if (entry == state.packages.index.installed().end()) return {};
    state.packages.settings_for = specifier;
    const auto* client =
        fallback == SettingsManifest::AskRegistry ? state.cloud.client.get() : nullptr;
    return {.task = load_installed_settings(state.home, state.server_name,
                                            state.packages.credentials, client, *entry),
            .request = std::nullopt};
}

Update take_page_manifest(State& state, const std::string& specifier,
                          const tarvex_records::script_packages::ResolvedPackageWire* resolved) {
    PackagesState& packages = state.packages;
    if (!packages.settings_wait_for_page || packages.settings_for != specifier) return {};
    packages.settings_wait_for_page = false;
    if (resolved == nullptr) return {};
    auto manifest =
        tarvex_records::script_packages::package_manifest_from_value(resolved->manifest);
    if (!manifest) return {};
    return {.task = load_settings_page(state.home, state.server_name, packages.credentials,
                                       specifier, std::move(manifest->params)),
            .request = std::nullopt};
}

Update reload_local_packages(State& state) {
    return {.task = load_local_packages(state.home, state.server_name), .request = std::nullopt};
}

Update reload_installed_packages(State& state) {
    std::optional<std::string> nickname;
    if (state.cloud.client) {
        nickname = tarvex_cloud::account::records::cloud_account_nickname(*state.account);
    }
    return {.task = load_installed_packages(state.home, state.server_name, std::move(nickname)),
            .request = std::nullopt};
}

Update ask_required_settings(State& state, std::string specifier, bool enable,
                             std::vector<InstalledSettings> packages) {
    PackagesState& held = state.packages;
    held.shown_required.reset();
    held.queued_required.clear();
    held.secret_fell_back = false;
    held.finding_required = true;
    held.installing = specifier;
    held.installing_enabled = enable;
    held.installing_also.clear();
    for (std::size_t i = 1; i < packages.size(); ++i)
        held.installing_also.push_back(packages[i].name);
    return {.task = find_required_settings(state.home, state.server_name, held.credentials,
                                           std::move(specifier), enable, std::move(packages)),
            .request = std::nullopt};
}

Update finish_install(State& state, const std::string& specifier, bool enable) {
    PackagesState& packages = state.packages;
    packages.shown_required.reset();
    packages.queued_required.clear();
    // Every package the install wrote is enabled as chosen, not only the one asked for.
    packages.index.index_installed();
    packages.index.set_enabled_flag(specifier, enable);
    std::string name(package_index::last_path_segment(specifier));
    // What came along is installed as well: the player should not find it in the sidebar unasked.
    if (const auto also = std::exchange(packages.installing_also, {}); !also.empty()) {
        name += fmt::format(" + {} (dependencies)", fmt::join(also, ", "));
    }
    std::string text =
        enable ? fmt::format("Installed and enabled {}.", name)
               : fmt::format("Installed {} \u2014 review it, then enable it to run.", name);
    if (std::exchange(packages.secret_fell_back, false)) text += fmt::format(" {}", kFellBack);
    Task status = show_status(state, std::move(text));
    if (!enable) return {.task = std::move(status), .request = std::nullopt};
    state.starting_package = specifier;
    return reloading_sessions(state, std::move(status));
}

Update package_settings_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::package_settings
