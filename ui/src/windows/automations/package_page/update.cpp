/*
 * Handles everything that happens on an installed package's page. Opening resets the page, raises
 * its generation and may start a load; `package_page_update` then sends each message to its
 * `handle` overload. A handler changes `PackagePageState` directly, but reaches the rest of the
 * window only through the task and the steps it returns, with `AutomationsContext` as read-only
 * input. Answers arrive after the user may have moved on, so the handlers compare a generation, id
 * or flag, or store by content hash, before they change what is shown.
 */
#include "windows/automations/package_page/update.hpp"

#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::automations::package_page {
namespace {

namespace script_packages = tarvex_records::script_packages;
using tarvex_cloud::cloud_api::cloud_error_text;

// The lock entry of the page on screen, when it is an installed package's.
const script_packages::LockedPackage* open_entry(const AutomationsContext& context) {
    // The result points into the context's installed list, so use it within the same handler and
    // do not keep it. It is null when another kind of page is open or the package is not in the
    // lock.
    const auto* page = std::get_if<PackageDetailPage>(&context.page);
    if (page == nullptr) return nullptr;
    const auto entry = std::ranges::find(context.packages.installed(), page->reference,
                                         &script_packages::LockedPackage::specifier);
    return entry == context.packages.installed().end() ? nullptr : &*entry;
}

// Both records must agree: the context says which page is on screen, the page state says which
// package it was last opened for. Either can change without the other, for example when the user
// leaves the detail page and the state keeps its old specifier.
bool page_shows(const PackagePageState& page, std::string_view specifier,
                const AutomationsContext& context) {
    const auto* shown = std::get_if<PackageDetailPage>(&context.page);
    return shown != nullptr && shown->reference == specifier && page.specifier == specifier;
}

// Starts the selected module's download unless its body is known or on its way; a failed one
// is tried again.
Task load_selected_source(PackagePageState& page, const AutomationsContext& context) {
    // Called after a load, a tab press and a module selection, so the order of these does not
    // matter: whichever completes the pair of selected module and page info starts the download.
    if (!page.selected_module || !page.info) return {};
    const auto& modules = page.info->resolved.modules;
    const auto module = std::ranges::find(modules, *page.selected_module,
                                          &script_packages::ResolvedModuleWire::subpath);
    if (module == modules.end()) return {};
    // The cache key is the content hash, so two modules with the same body share one entry and one
    // download. Loading, text, binary and too large all count as known.
    const auto cached = page.sources.find(module->content_hash);
    if (cached != page.sources.end() && !std::holds_alternative<SourceFailed>(cached->second)) {
        return {};
    }
    // The size listed by the registry settles this without a download, and before the client is
    // needed. `classify_module_body` applies the same limit to the bytes that really arrive.
    if (module->byte_size > kSourceLimit) {
        page.sources.insert_or_assign(module->content_hash, SourceTooLarge{module->byte_size});
        return {};
    }
    if (!context.cloud.client) return {};
    // Marked before the task is returned, so pressing the tab again finds the entry and starts no
    // second download. It also replaces an earlier failure.
    page.sources.insert_or_assign(module->content_hash, SourceLoading{});
    return fetch_module_source(*context.cloud.client, module->content_url, module->content_hash);
}

PageUpdate handle(PackagePageState& page, PackagePageLoaded loaded,
                  const AutomationsContext& context) {
    // Reopening the same package matches by specifier but not by generation: a load started at 4
    // is dropped once the page is at 5. `loading` is left alone here, since it belongs to the
    // newer load.
    if (loaded.generation != page.generation || !page_shows(page, loaded.specifier, context)) {
        return {};
    }
    page.loading = false;
    if (!loaded.result) {
        // The failure is passed on too: the review gets an empty info and the manifest step is
        // still sent, so whatever waits for this load hears that it is over.
        page.status = cloud_error_text(loaded.result.error());
        // Without an answer there is no narrowed consent to write, nor a manifest to take.
        return {.steps = {window_step::TakeVersionInfo{.specifier = loaded.specifier, .info = {}},
                          window_step::TakePageManifest{loaded.specifier}}};
    }
    InstalledVersionInfo& info = *loaded.result;
    // One resolve answers both: the review takes what the version asks for, the page the rest.
    window_step::TakeVersionInfo review{
        .specifier = loaded.specifier,
        .info = package_updates::InstalledVersionInfo{.resolved = info.resolved,
                                                      .versions = info.versions,
                                                      .closure = std::move(info.closure),
                                                      .detail = std::nullopt}};
    // Must come before `load_selected_source`, which does nothing while `page.info` is empty.
    page.info = std::move(info);
    return {.task = load_selected_source(page, context),
            .steps = {std::move(review), window_step::TakePageManifest{loaded.specifier}}};
}

PageUpdate handle(PackagePageState& page, ShowPackageSource shown,
                  const AutomationsContext& context) {
    // Pressing "Source" while it is already shown comes through here again, which is how a failed
    // download is retried.
    page.show_source = shown.source;
    if (!shown.source) return {};
    return {.task = load_selected_source(page, context)};
}

PageUpdate handle(PackagePageState& page, SelectSourceModule select,
                  const AutomationsContext& context) {
    page.selected_module = std::move(select.subpath);
    return {.task = load_selected_source(page, context)};
}

PageUpdate handle(PackagePageState& page, ModuleSourceLoaded loaded, const AutomationsContext&) {
    // Stored under its own hash even when another module is on screen by now: the cache is by
    // content, not by selection.
    ModuleSourceState source = SourceFailed{};
    if (loaded.result) {
        // Widens the three outcomes of a finished download into the five states of the cache. The
        // alternatives have the same types, so each one is moved across as it is.
        source = std::visit([](auto outcome) { return ModuleSourceState(std::move(outcome)); },
                            std::move(*loaded.result));
    } else {
        source = SourceFailed{cloud_error_text(loaded.result.error())};
    }
    page.sources.insert_or_assign(std::move(loaded.content_hash), std::move(source));
    return {};
}

PageUpdate handle(PackagePageState& page, RateInstalledPackage rate,
                  const AutomationsContext& context) {
    // The package id comes from the resolved info, so nothing can be rated before the page has
    // loaded. The lock entry is required too: a package removed while its page is open sends no
    // rating.
    if (!page.info || !context.cloud.client || open_entry(context) == nullptr) return {};
    return {.task = rate_installed_package(
                *context.cloud.client,
                tarvex_platform::uuid::format_uuid(page.info->resolved.package_id), rate.stars)};
}

PageUpdate handle(PackagePageState& page, InstalledPackageRated rated, const AutomationsContext&) {
    // Matched by package id and not by generation, so an answer still counts after the same
    // package was reopened and loaded again, and is dropped when another package is shown or none
    // has loaded yet.
    if (!page.info ||
        tarvex_platform::uuid::format_uuid(page.info->resolved.package_id) != rated.package_id) {
        return {};
    }
    if (!rated.result) {
        page.status = cloud_error_text(rated.result.error());
        return {};
    }
    // Replaces the detail alone. The resolved version, the version list and the parsed README
    // stay, and a failed rating leaves the old detail in place.
    page.info->detail = std::move(*rated.result);
    return {};
}

PageUpdate handle(PackagePageState& page, RequestRemoveSandbox, const AutomationsContext& context) {
    // Only raises the question on the page. The lock is not written until
    // `SetPackageSandboxRemoved` arrives.
    if (context.advanced_scripting) page.sandbox_confirmation = true;
    return {};
}

PageUpdate handle(PackagePageState& page, CancelRemoveSandbox, const AutomationsContext&) {
    page.sandbox_confirmation = false;
    return {};
}

PageUpdate handle(PackagePageState& page, SetPackageSandboxRemoved set,
                  const AutomationsContext& context) {
    // The confirmation is used up before any check, so one confirmation allows one removal at
    // most, and a request refused below closes it as well.
    const bool confirmed = std::exchange(page.sandbox_confirmation, false);
    const script_packages::LockedPackage* entry = open_entry(context);
    // A requirement opened under its host runs in the host's sandbox: it has none to change.
    if (entry == nullptr || page.setting_sandbox ||
        std::holds_alternative<selection::PackageDependency>(context.selection)) {
        return {};
    }
    // Taking the sandbox away needs the advanced setting and the confirmation on screen.
    if (set.removed && !(context.advanced_scripting && confirmed)) return {};
    // Blocks a second write until `PackageSandboxSet` arrives, so two changes from this page
    // cannot overlap.
    page.setting_sandbox = true;
    return {.task = set_sandbox_removed(context.home, context.server_name, entry->specifier,
                                        set.removed)};
}

PageUpdate handle(PackagePageState& page, PackageSandboxSet set,
                  const AutomationsContext& context) {
    // Clears the flag on failure as well as success, or the switch would stay blocked after one
    // failed write. An answer that no write is waiting for is ignored.
    if (!std::exchange(page.setting_sandbox, false)) return {};
    if (set.error) {
        return {.steps = {window_step::SetPageNotice{
                    fmt::format("Failed to update trust: {}", *set.error)}}};
    }
    // The task has already written the lock by now. The steps carry the same value to the window,
    // lift what was held, report the change and end with the session reload.
    PageUpdate update;
    update.steps.emplace_back(window_step::SetLockField{
        .specifier = set.specifier, .field = window_step::lock_field::Trusted{set.removed}});
    // A package without its sandbox asks no consent: what waited for one is no longer held. A
    // version that needs a newer program stays held whatever the sandbox.
    if (set.removed) {
        update.steps.emplace_back(
            window_step::HoldForConsent{.specifier = set.specifier, .held = false});
        // Dismissed only when the held update is for this very package and was held for consent.
        // One that carries `min_version_message` stays, as does one held for another package.
        const auto& held = context.updates.held_back;
        if (held && held->specifier == set.specifier && !held->min_version_message) {
            update.steps.emplace_back(window_step::Forward{
                automations::Message(Updates{package_updates::DismissHeldBackUpdate{}})});
        }
    }
    const std::string_view name = package_index::last_path_segment(set.specifier);
    update.steps.emplace_back(window_step::ShowStatus{
        fmt::format("{} {}", set.removed ? "Unsandboxed" : "Sandboxed", name)});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

} // namespace

PageUpdate open_package_page(PackagePageState& page, const std::string& specifier,
                             const AutomationsContext& context) {
    // `setting_sandbox` is the one flag not reset here. A write can outlive the page that started
    // it, and `PackageSandboxSet` is ignored when the flag is clear, so resetting it would lose
    // the lock field and reload steps.
    page.specifier = specifier;
    ++page.generation;
    page.loading = false;
    page.info.reset();
    page.status.reset();
    page.show_source = false;
    page.selected_module.reset();
    page.sources.clear();
    page.sandbox_confirmation = false;
    const auto entry = std::ranges::find(context.packages.installed(), specifier,
                                         &script_packages::LockedPackage::specifier);
    const auto parsed = package_index::parse_package_ref(specifier);
    // A local package answers from its folder, never the registry.
    if (entry == context.packages.installed().end() || !parsed || parsed->first == "local" ||
        !context.cloud.client) {
        return {};
    }
    // Left empty for every mode but a pinned one, which makes the load ask for the latest version.
    std::optional<std::string> pinned;
    if (const auto* pin = std::get_if<script_packages::PinnedVersion>(&entry->mode)) {
        pinned = pin->version;
    }
    page.loading = true;
    return {.task = load_package_page(*context.cloud.client, page.generation, specifier,
                                      parsed->first, parsed->second, std::move(pinned))};
}

PageUpdate open_installed_package_page(PackagePageState& page, const std::string& specifier,
                                       const AutomationsContext& context) {
    // Must run first: it sets `page.loading`, which decides below whether the settings wait for
    // this page's load or ask the registry themselves.
    PageUpdate update = open_package_page(page, specifier, context);
    // The page resolves the package once; the settings take what that brings rather than ask
    // again.
    update.steps.emplace_back(window_step::OpenInstalledSettings{
        .specifier = specifier,
        .fallback = page.loading ? package_settings::SettingsManifest::FromPage
                                 : package_settings::SettingsManifest::AskRegistry});
    update.steps.emplace_back(window_step::OpenPackageUpdates{specifier});
    return update;
}

PageUpdate package_page_update(PackagePageState& state, Message message,
                               const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

} // namespace tarvex_ui::windows::automations::package_page
