#include "windows/automations/package_updates/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "build/build_info.hpp"
#include "script_packages/permission_rules.hpp"
#include "semver/min_client_version.hpp"
#include "semver/version.hpp"
#include "text/ascii.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/update.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/package_updates/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_updates {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
using script_packages::LockedPackage;

std::optional<PackageApiClient> api_of(const State& state) {
    if (!state.cloud.client) return std::nullopt;
    return PackageApiClient{*state.cloud.client};
}

std::optional<std::string> nickname_of(const State& state) {
    if (!state.cloud.client) return std::nullopt;
    return tarvex_cloud::account::records::cloud_account_nickname(*state.account);
}

const LockedPackage* lock_entry(const State& state, std::string_view specifier) {
    const auto found =
        std::ranges::find(state.packages.index.installed(), specifier, &LockedPackage::specifier);
    return found == state.packages.index.installed().end() ? nullptr : &*found;
}

std::optional<std::string> pinned_version(const LockedPackage* entry) {
    if (!entry) return std::nullopt;
    if (const auto* pinned = std::get_if<script_packages::PinnedVersion>(&entry->mode)) {
        return pinned->version;
    }
    return std::nullopt;
}

const std::string* open_package(const State& state) {
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    return page ? &page->reference : nullptr;
}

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

// What a resolve says about `specifier` and what it requires; whether the version asks for more
// than the recorded consent is marked for the sidebar.
void record_resolution(State& state, const std::string& specifier,
                       const script_packages::ResolvedPackageWire& resolved,
                       const PackagePermissions& requested) {
    UpdatesState& updates = state.updates;
    updates.resolved_versions.insert_or_assign(specifier, resolved.version);
    std::vector<package_index::PackageRequirement> requirements;
    for (const auto& dependency : resolved.dependencies) {
        std::string reference =
            script_packages::package_specifier(dependency.owner_nickname, dependency.name);
        updates.resolved_versions.insert_or_assign(reference, dependency.resolved_version);
        requirements.push_back({.key = std::move(reference), .range = dependency.range});
    }
    state.packages.index.record_requirements(specifier, requirements);
    const LockedPackage* entry = lock_entry(state, specifier);
    const bool blocked =
        entry && !entry->trusted &&
        !script_packages::permissions_covered_by(
            requested, entry->consented_permissions.value_or(PackagePermissions{}));
    state.packages.index.hold_for_consent(specifier, blocked);
}

// Copies a consent the lock took into the window's entry.
void take_consent(State& state, const std::string& specifier, const PackagePermissions& consent) {
    (void)state.packages.index.edit_installed(
        specifier, [&](LockedPackage& entry) { entry.consented_permissions = consent; });
}

} // namespace

Task take_version_info(State& state, const std::string& specifier,
                       std::optional<InstalledVersionInfo> loaded) {
    UpdatesState& updates = state.updates;
    const std::string* open = open_package(state);
    if (!open || *open != specifier) return {};
    updates.loading = false;
    // The page says why it has nothing; the review keeps what it showed.
    if (!loaded) return {};
    InstalledVersionInfo& info = *loaded;
    const PackagePermissions& requested = info.closure.permissions;
    updates.held_back.reset();
    Task narrowing;
    if (const LockedPackage* entry = lock_entry(state, specifier)) {
        record_resolution(state, specifier, info.resolved, requested);
        HeldBackUpdate held{.specifier = entry->specifier,
                            .name = std::string(package_index::last_path_segment(entry->specifier)),
                            .held_version = info.resolved.version,
                            .added = {},
                            .requested = requested,
                            .current_version = entry->last_resolved_version,
                            .min_version_message = std::nullopt};
        const PackagePermissions consent =
            entry->consented_permissions.value_or(PackagePermissions{});
        if (auto message = tarvex_platform::semver::validate_min_version(info.closure.min_version,
                                                                         program_version())) {
            held.min_version_message = std::move(message);
            updates.held_back = std::move(held);
        } else if (!entry->trusted) {
            // A package running without its sandbox has nothing to review.
            held.added = script_packages::permissions_added(requested, consent);
            if (!script_packages::permissions_is_empty(held.added)) {
                updates.held_back = std::move(held);
            } else if (!script_packages::permissions_is_empty(
                           script_packages::permissions_added(consent, requested))) {
                narrowing = write_consent(state.home, state.server_name, entry->specifier,
                                          requested, false);
            }
        }
    }
    updates.info_for = specifier;
    updates.info = std::move(info);
    return narrowing;
}

namespace {

Update handle(State& state, UpdateChecked checked) {
    // A failed check leaves no mark, so the next reload checks again.
    if (!checked.checked) return {};
    state.updates.checked.insert(checked.specifier);
    record_resolution(state, checked.specifier, checked.checked->resolved,
                      checked.checked->permissions);
    return {};
}

Update handle(State& state, GrantAndUpdate) {
    UpdatesState& updates = state.updates;
    if (!updates.held_back || updates.held_back->min_version_message || updates.writing) return {};
    updates.writing = true;
    state.packages.page_notice.reset();
    return {.task = write_consent(state.home, state.server_name, updates.held_back->specifier,
                                  updates.held_back->requested, true),
            .request = std::nullopt};
}

Update handle(State& state, DismissHeldBackUpdate) {
    state.updates.held_back.reset();
    return {};
}

Update handle(State& state, SetPackageUpdateMode set) {
    const std::string* open = open_package(state);
    if (!open || state.updates.writing || !lock_entry(state, *open)) return {};
    script_packages::UpdateMode mode = script_packages::AutoUpdate{};
    if (set.version) mode = script_packages::PinnedVersion{std::move(*set.version)};
    state.updates.writing = true;
    return {.task = write_update_mode(state.home, state.server_name, *open, std::move(mode)),
            .request = std::nullopt};
}

Update handle(State& state, ConsentWritten written) {
    UpdatesState& updates = state.updates;
    if (!written.granted) {
        // A narrowing that could not be written is tried again at the next look.
        if (!written.error) take_consent(state, written.specifier, written.permissions);
        return {};
    }
    updates.writing = false;
    const bool shown = updates.held_back && updates.held_back->specifier == written.specifier;
    if (written.error) {
        state.packages.page_notice = fmt::format("Failed to record consent: {}", *written.error);
        return {};
    }
    take_consent(state, written.specifier, written.permissions);
    state.packages.index.hold_for_consent(written.specifier, false);
    std::string name(package_index::last_path_segment(written.specifier));
    if (shown) {
        name = updates.held_back->name;
        updates.held_back.reset();
    }
    return reloading_sessions(state,
                              show_status(state, fmt::format("Updated permissions for {}", name)));
}

Update handle(State& state, UpdateModeWritten written) {
    state.updates.writing = false;
    if (written.error) {
        state.packages.page_notice =
            fmt::format("Couldn't change the update mode: {}", *written.error);
        return {};
    }
    (void)state.packages.index.edit_installed(
        written.specifier, [&](LockedPackage& entry) { entry.mode = written.mode; });
    const std::string* open = open_package(state);
    if (!open || *open != written.specifier) return reloading_sessions(state, {});
    // The page and the review load the version the new mode picks.
    open_installed_package(state, written.specifier);
    return reloading_sessions(state,
                              package_page::open_package_page(state, written.specifier).task);
}

Update handle(State& state, AccountInstallChecked checked) {
    switch (checked.outcome) {
    case AccountInstallOutcome::Removed:
        return package_settings::reload_installed_packages(state);
    case AccountInstallOutcome::Restored:
        return reloading_sessions(state, package_settings::reload_installed_packages(state).task);
    case AccountInstallOutcome::Unchanged:
        break;
    }
    return {};
}

} // namespace

Update updates_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

void open_installed_package(State& state, const std::string& specifier) {
    UpdatesState& updates = state.updates;
    updates.loading = false;
    updates.info.reset();
    updates.info_for.reset();
    updates.held_back.reset();
    if (!state.edit_copy.copying) state.edit_copy.status.reset();
    updates.loading = api_of(state) && registry_parts(specifier) && lock_entry(state, specifier);
}

Task check_installed_packages(State& state) {
    const auto api = api_of(state);
    if (!api) return {};
    std::vector<Task> tasks;
    for (const LockedPackage& entry : state.packages.index.installed()) {
        if (state.updates.checked.contains(entry.specifier)) continue;
        auto parts = registry_parts(entry.specifier);
        if (!parts) continue;
        tasks.push_back(check_update(*api, entry.specifier, std::move(parts->first),
                                     std::move(parts->second), pinned_version(&entry)));
    }
    if (const auto nickname = nickname_of(state); nickname && !nickname->empty()) {
        const std::string prefix = script_packages::package_specifier(*nickname, "");
        std::vector<std::string> names;
        for (const LockedPackage& entry : state.packages.index.installed()) {
            if (!entry.specifier.starts_with(prefix)) continue;
            std::string name = entry.specifier.substr(prefix.size());
            const bool local =
                std::ranges::any_of(state.packages.index.local(), [&](const auto& folder) {
                    return tarvex_platform::text::equals_ignoring_ascii_case(folder, name);
                });
            if (!local && std::ranges::find(names, name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
        if (!names.empty()) {
            tasks.push_back(prune_account_installs(*api, state.home, state.server_name, *nickname,
                                                   std::move(names)));
        }
    }
    return task::batch(std::move(tasks));
}

Task after_local_package_deleted(State& state, const std::string& name) {
    const auto api = api_of(state);
    const auto nickname = nickname_of(state);
    if (!api || !nickname || nickname->empty()) return {};
    std::string specifier = script_packages::package_specifier(*nickname, name);
    if (!lock_entry(state, specifier)) return {};
    return check_deleted_package_install(*api, state.home, state.server_name, *nickname, name,
                                         std::move(specifier));
}

} // namespace tarvex_ui::windows::automations::package_updates
