#include "windows/automations/package_settings/update.hpp"

#include "windows/automations/package_index/requirement_index.hpp"

#include <fmt/format.h>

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

Update handle(State& state, ParamValueEdited edited) {
    // The settings page's fields arrive here too; only the dialog's are kept so far.
    if (!edited.in_required_settings) return {};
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
                                  packages.shown_required->specifier, std::move(*writes)),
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

// The lock's keys and flags, and the local packages' keys; a local manifest (by name) replaces
// that package's requirement list.
void rebuild_index(State& state, const LocalPackagesLoaded* manifests) {
    std::vector<std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local;
    local.reserve(state.local_packages.size());
    for (std::size_t i = 0; i < state.local_packages.size(); ++i) {
        const auto* manifest =
            manifests && i < manifests->manifests.size() && manifests->manifests[i]
                ? &*manifests->manifests[i]
                : nullptr;
        local.emplace_back(state.local_packages[i], manifest);
    }
    package_index::refresh_local_package_records(state.packages.requirement_index,
                                                 state.installed_packages, local);
}

Task request_installed_requirements(const State& state) {
    std::vector<Task> tasks;
    if (!state.cloud.client) return Task();
    for (const auto& entry : state.installed_packages) {
        if (state.packages.requirement_index.requirements.contains(entry.specifier)) continue;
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
    state.local_packages = loaded.names;
    rebuild_index(state, &loaded);
    return {};
}

Update handle(State& state, InstalledPackagesLoaded loaded) {
    state.installed_packages = std::move(loaded.lock);
    rebuild_index(state, nullptr);
    return {.task = request_installed_requirements(state), .request = std::nullopt};
}

Update handle(State& state, const RequirementsResolved& resolved) {
    // A failure leaves the list unknown; the next reload asks again.
    if (resolved.requirements) {
        package_index::record_resolved_requirements(state.packages.requirement_index,
                                                    resolved.specifier, *resolved.requirements);
    }
    return {};
}

} // namespace

Update reload_local_packages(State& state) {
    return {.task = load_local_packages(state.home, state.server_name), .request = std::nullopt};
}

Update reload_installed_packages(State& state) {
    std::optional<std::string> nickname;
    if (state.cloud.client) {
        nickname =
            tarvex_cloud::account::records::cloud_account_nickname(*state.cloud.account.load());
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
    return {.task = find_required_settings(state.home, state.server_name, held.credentials,
                                           std::move(specifier), enable, std::move(packages)),
            .request = std::nullopt};
}

Update finish_install(State& state, const std::string& specifier, bool enable) {
    PackagesState& packages = state.packages;
    packages.shown_required.reset();
    packages.queued_required.clear();
    // Every package the install wrote is enabled as chosen, not only the one asked for.
    for (const auto& entry : state.installed_packages) {
        packages.requirement_index.locked_keys.insert(entry.specifier);
        packages.requirement_index.enabled_flags.insert_or_assign(entry.specifier, entry.enabled);
    }
    packages.requirement_index.enabled_flags.insert_or_assign(specifier, enable);
    const std::string_view name = package_index::last_path_segment(specifier);
    std::string text =
        enable ? fmt::format("Installed and enabled {}.", name)
               : fmt::format("Installed {} \u2014 review it, then enable it to run.", name);
    if (std::exchange(packages.secret_fell_back, false)) text += fmt::format(" {}", kFellBack);
    Task status = show_status(state, std::move(text));
    if (enable) return reloading_sessions(state, std::move(status));
    return {.task = std::move(status), .request = std::nullopt};
}

Update package_settings_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::package_settings
