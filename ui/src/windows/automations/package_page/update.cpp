#include "windows/automations/package_page/update.hpp"

#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/tasks.hpp"
#include "windows/automations/package_settings/update.hpp"
#include "windows/automations/package_updates/update.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::automations::package_page {
namespace {

namespace script_packages = tarvex_records::script_packages;
using tarvex_cloud::cloud_api::cloud_error_text;

Update with_task(Task made) { return {.task = std::move(made), .request = std::nullopt}; }

// The lock entry of the page on screen, when it is an installed package's.
const script_packages::LockedPackage* open_entry(const State& state) {
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    if (page == nullptr) return nullptr;
    const auto entry = std::ranges::find(state.packages.index.installed(), page->reference,
                                         &script_packages::LockedPackage::specifier);
    return entry == state.packages.index.installed().end() ? nullptr : &*entry;
}

bool page_shows(const State& state, std::string_view specifier) {
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    return page != nullptr && page->reference == specifier &&
           state.package_page.specifier == specifier;
}

// Starts the selected module's download unless its body is known or on its way; a failed one
// is tried again.
Update load_selected_source(State& state) {
    PackagePageState& page = state.package_page;
    if (!page.selected_module || !page.info) return {};
    const auto& modules = page.info->resolved.modules;
    const auto module = std::ranges::find(modules, *page.selected_module,
                                          &script_packages::ResolvedModuleWire::subpath);
    if (module == modules.end()) return {};
    const auto cached = page.sources.find(module->content_hash);
    if (cached != page.sources.end() && !std::holds_alternative<SourceFailed>(cached->second)) {
        return {};
    }
    if (module->byte_size > kSourceLimit) {
        page.sources.insert_or_assign(module->content_hash, SourceTooLarge{module->byte_size});
        return {};
    }
    if (!state.cloud.client) return {};
    page.sources.insert_or_assign(module->content_hash, SourceLoading{});
    return with_task(
        fetch_module_source(*state.cloud.client, module->content_url, module->content_hash));
}

Update handle(State& state, PackagePageLoaded loaded) {
    PackagePageState& page = state.package_page;
    if (loaded.generation != page.generation || !page_shows(state, loaded.specifier)) return {};
    page.loading = false;
    if (!loaded.result) {
        page.status = cloud_error_text(loaded.result.error());
        // Without an answer there is no narrowed consent to write: the task is empty.
        (void)package_updates::take_version_info(state, loaded.specifier, std::nullopt);
        return package_settings::take_page_manifest(state, loaded.specifier, nullptr);
    }
    InstalledVersionInfo& info = *loaded.result;
    // One resolve answers both: the review takes what the version asks for, the page the rest.
    Task review = package_updates::take_version_info(
        state, loaded.specifier,
        package_updates::InstalledVersionInfo{.resolved = info.resolved,
                                              .versions = info.versions,
                                              .closure = std::move(info.closure),
                                              .detail = std::nullopt});
    page.info = std::move(info);
    Update settings =
        package_settings::take_page_manifest(state, loaded.specifier, &page.info->resolved);
    Update source = load_selected_source(state);
    return with_task(tarvex_toolkit::task::batch<automations::Message>(
        {std::move(review), std::move(settings.task), std::move(source.task)}));
}

Update handle(State& state, ShowPackageSource shown) {
    state.package_page.show_source = shown.source;
    if (!shown.source) return {};
    return load_selected_source(state);
}

Update handle(State& state, SelectSourceModule select) {
    state.package_page.selected_module = std::move(select.subpath);
    return load_selected_source(state);
}

Update handle(State& state, ModuleSourceLoaded loaded) {
    // Stored under its own hash even when another module is on screen by now: the cache is by
    // content, not by selection.
    ModuleSourceState source = SourceFailed{};
    if (loaded.result) {
        source = std::visit([](auto outcome) { return ModuleSourceState(std::move(outcome)); },
                            std::move(*loaded.result));
    } else {
        source = SourceFailed{cloud_error_text(loaded.result.error())};
    }
    state.package_page.sources.insert_or_assign(std::move(loaded.content_hash), std::move(source));
    return {};
}

Update handle(State& state, RateInstalledPackage rate) {
    const PackagePageState& page = state.package_page;
    if (!page.info || !state.cloud.client || open_entry(state) == nullptr) return {};
    return with_task(rate_installed_package(
        *state.cloud.client, tarvex_platform::uuid::format_uuid(page.info->resolved.package_id),
        rate.stars));
}

Update handle(State& state, InstalledPackageRated rated) {
    PackagePageState& page = state.package_page;
    if (!page.info ||
        tarvex_platform::uuid::format_uuid(page.info->resolved.package_id) != rated.package_id) {
        return {};
    }
    if (!rated.result) {
        page.status = cloud_error_text(rated.result.error());
        return {};
    }
    page.info->detail = std::move(*rated.result);
    return {};
}

// A package without its sandbox asks no consent: what waited for one is no longer held. A
// version that needs a newer program stays held whatever the sandbox.
void drop_consent_hold(State& state, const std::string& specifier) {
    state.packages.index.hold_for_consent(specifier, false);
    auto& updates = state.updates;
    const auto& held = updates.held_back;
    if (held && held->specifier == specifier && !held->min_version_message) {
        updates.held_back.reset();
    }
}

Update handle(State& state, RequestRemoveSandbox) {
    if (state.advanced_scripting) state.package_page.sandbox_confirmation = true;
    return {};
}

Update handle(State& state, CancelRemoveSandbox) {
    state.package_page.sandbox_confirmation = false;
    return {};
}

Update handle(State& state, SetPackageSandboxRemoved set) {
    PackagePageState& page = state.package_page;
    const bool confirmed = std::exchange(page.sandbox_confirmation, false);
    const script_packages::LockedPackage* entry = open_entry(state);
    // A requirement opened under its host runs in the host's sandbox: it has none to change.
    if (entry == nullptr || page.setting_sandbox ||
        std::holds_alternative<selection::PackageDependency>(state.selection)) {
        return {};
    }
    // Taking the sandbox away needs the advanced setting and the confirmation on screen.
    if (set.removed && !(state.advanced_scripting && confirmed)) return {};
    page.setting_sandbox = true;
    return with_task(
        set_sandbox_removed(state.home, state.server_name, entry->specifier, set.removed));
}

Update handle(State& state, PackageSandboxSet set) {
    PackagePageState& page = state.package_page;
    if (!std::exchange(page.setting_sandbox, false)) return {};
    if (set.error) {
        state.packages.page_notice = fmt::format("Failed to update trust: {}", *set.error);
        return {};
    }
    (void)state.packages.index.edit_installed(
        set.specifier, [&](script_packages::LockedPackage& entry) { entry.trusted = set.removed; });
    if (set.removed) drop_consent_hold(state, set.specifier);
    const std::string_view name = package_index::last_path_segment(set.specifier);
    return reloading_sessions(
        state,
        show_status(state, fmt::format("{} {}", set.removed ? "Unsandboxed" : "Sandboxed", name)));
}

} // namespace

Update open_package_page(State& state, const std::string& specifier) {
    PackagePageState& page = state.package_page;
    page.specifier = specifier;
    ++page.generation;
    page.loading = false;
    page.info.reset();
    page.status.reset();
    page.show_source = false;
    page.selected_module.reset();
    page.sources.clear();
    page.sandbox_confirmation = false;
    const auto entry = std::ranges::find(state.packages.index.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    const auto parsed = package_index::parse_package_ref(specifier);
    // A local package answers from its folder, never the registry.
    if (entry == state.packages.index.installed().end() || !parsed || parsed->first == "local" ||
        !state.cloud.client) {
        return {};
    }
    std::optional<std::string> pinned;
    if (const auto* pin = std::get_if<script_packages::PinnedVersion>(&entry->mode)) {
        pinned = pin->version;
    }
    page.loading = true;
    return with_task(load_package_page(*state.cloud.client, page.generation, specifier,
                                       parsed->first, parsed->second, std::move(pinned)));
}

Update open_installed_package_page(State& state, const std::string& specifier) {
    Update page = open_package_page(state, specifier);
    // The page resolves the package once; the settings take what that brings rather than ask
    // again.
    Update settings = package_settings::open_installed_settings(
        state, specifier,
        state.package_page.loading ? package_settings::SettingsManifest::FromPage
                                   : package_settings::SettingsManifest::AskRegistry);
    package_updates::open_installed_package(state, specifier);
    return {.task = tarvex_toolkit::task::batch<automations::Message>(
                {std::move(settings.task), std::move(page.task)}),
            .request = std::move(settings.request)};
}

Update package_page_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::package_page
