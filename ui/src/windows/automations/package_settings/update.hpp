#pragma once

#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/steps.hpp"

#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::package_settings {

/// Handles one message of the settings dialogs.
[[nodiscard]] Update package_settings_update(State& state, Message message);

/// After an install's lock change: asks what `packages` (the installed one first) still need,
/// then shows their dialogs one after the other, or finishes the install at once.
[[nodiscard]] Update ask_required_settings(State& state, std::string specifier, bool enable,
                                           std::vector<InstalledSettings> packages);

/// Reads the settings section of `specifier`, declaring `parameters`, for the page now on show.
[[nodiscard]] Update open_package_settings(State& state, std::string specifier,
                                           std::vector<PackageParameter> parameters);

/// The same for the installed package `specifier`, from the manifest of the version it runs;
/// nothing for a package not in the lock.
[[nodiscard]] Update open_installed_settings(State& state, const std::string& specifier);

/// Reads the local packages' names and manifests again; the index follows.
[[nodiscard]] Update reload_local_packages(State& state);

/// Reconciles local installs and reads the lock again; the index follows, and the registry is
/// asked what each installed package without a requirement list requires.
[[nodiscard]] Update reload_installed_packages(State& state);

/// The install's last step: its status, its enabled flag in the requirement index, and, when
/// enabled, a reload of the server's sessions.
[[nodiscard]] Update finish_install(State& state, const std::string& specifier, bool enable);

} // namespace tarvex_ui::windows::automations::package_settings
