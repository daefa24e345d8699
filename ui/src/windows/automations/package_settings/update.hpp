#pragma once

#include "script_packages/resolved_package.hpp"
#include "windows/automations/context.hpp"
#include "windows/automations/package_index/package_index.hpp"
#include "windows/automations/package_settings/state.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/steps.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::package_settings {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of the settings dialogs, the settings section and the package reads.
[[nodiscard]] PageUpdate package_settings_update(PackageSettingsState& state, Message message,
                                                 const AutomationsContext& context);

/// After an install's lock change: asks what `packages` (the installed one first) still need,
/// then shows their dialogs one after the other, or finishes the install at once.
[[nodiscard]] Task ask_required_settings(PackageSettingsState& state, std::string specifier,
                                         bool enable, std::vector<InstalledSettings> packages,
                                         const AutomationsContext& context);

/// Reads the settings section of `specifier`, declaring `parameters`, for the page now on show.
[[nodiscard]] Task open_package_settings(PackageSettingsState& state, std::string specifier,
                                         std::vector<PackageParameter> parameters,
                                         const AutomationsContext& context);

/// The same for the installed package `specifier`, from the manifest of the version it runs;
/// nothing for a package not in the lock.
[[nodiscard]] Task open_installed_settings(PackageSettingsState& state,
                                           const std::string& specifier, SettingsManifest fallback,
                                           const AutomationsContext& context);

/// Builds the waiting settings section of `specifier` from the manifest its page resolved
/// (none: the resolve failed, and the section stays away); nothing when the section is not
/// waiting for it.
[[nodiscard]] Task
take_page_manifest(PackageSettingsState& state, const std::string& specifier,
                   const tarvex_records::script_packages::ResolvedPackageWire* resolved,
                   const AutomationsContext& context);

/// Reads the local packages' names and manifests again; the index follows.
[[nodiscard]] Task reload_local_packages(const AutomationsContext& context);

/// Reconciles local installs and reads the lock again; the index follows, and the registry is
/// asked what each installed package without a requirement list requires.
[[nodiscard]] Task reload_installed_packages(const AutomationsContext& context);

/// The index's records worked out again from its lock and local packages; a local manifest of
/// `manifests` (by name) replaces that package's requirement list.
void refresh_records(package_index::PackageIndex& index, const LocalPackagesLoaded* manifests);

} // namespace tarvex_ui::windows::automations::package_settings
