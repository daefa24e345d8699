#pragma once

#include "windows/automations/steps.hpp"

#include <string>

namespace tarvex_ui::windows::automations::updates {

[[nodiscard]] Update updates_update(State& state, Message message);

/// The opened page of installed package `specifier` asks again what the registry offers for
/// it; an answer for the page it replaced is dropped.
[[nodiscard]] Task open_installed_package(State& state, const std::string& specifier);

/// After the lock was read again: the update check of each package not checked yet, and the
/// prune of account installs the registry no longer has.
[[nodiscard]] Task check_installed_packages(State& state);

/// After the local package `name` was deleted: the check of the account install of that name,
/// when one is in the lock.
[[nodiscard]] Task after_local_package_deleted(State& state, const std::string& name);

} // namespace tarvex_ui::windows::automations::updates
