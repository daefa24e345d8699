#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/package_updates/message.hpp"
#include "windows/automations/package_updates/state.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/steps.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::automations::package_updates {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of the updates held back for consent and of the update check.
[[nodiscard]] PageUpdate updates_update(UpdatesState& state, Message message,
                                        const AutomationsContext& context);

/// What a resolve says about `specifier` and what it requires: the version it resolved to, its
/// requirements in the index, and whether the version asks for more than the recorded consent
/// (a mark the sidebar shows).
void record_resolution(State& state, const std::string& specifier,
                       const tarvex_records::script_packages::ResolvedPackageWire& resolved,
                       const PackagePermissions& requested);

/// The page of installed package `specifier` opens: what was shown of another package goes,
/// and the review waits for the page's load.
void open_installed_package(State& state, const std::string& specifier);

/// The open page's load for `specifier` arrived (none when it failed): the versions offered,
/// a held-back update, and a consent narrowed to a leaner version (the task that writes it).
/// The page has dropped answers for an earlier opening.
[[nodiscard]] automations::Task take_version_info(State& state, const std::string& specifier,
                                                  std::optional<InstalledVersionInfo> loaded);

/// After the lock was read again: the update check of each package not checked yet, and the
/// prune of account installs the registry no longer has.
[[nodiscard]] automations::Task check_installed_packages(State& state);

/// After the local package `name` was deleted: the check of the account install of that name,
/// when one is in the lock.
[[nodiscard]] automations::Task after_local_package_deleted(State& state, const std::string& name);

} // namespace tarvex_ui::windows::automations::package_updates
