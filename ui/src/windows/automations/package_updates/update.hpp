#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/edit_copy/state.hpp"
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
[[nodiscard]] PageUpdate
record_resolution(UpdatesState& state, const std::string& specifier,
                  const tarvex_records::script_packages::ResolvedPackageWire& resolved,
                  const PackagePermissions& requested, const AutomationsContext& context);

/// The page of installed package `specifier` opens: what was shown of another package goes,
/// and the review waits for the page's load. The copy's line of the package left goes too,
/// unless a copy is still being written.
void open_installed_package(UpdatesState& state, edit_copy::EditCopyState& copy,
                            const std::string& specifier, const AutomationsContext& context);

/// The open page's load for `specifier` arrived (none when it failed): the versions offered,
/// a held-back update, and a consent narrowed to a leaner version (the task that writes it).
/// The page has dropped answers for an earlier opening.
[[nodiscard]] PageUpdate take_version_info(UpdatesState& state, const std::string& specifier,
                                           std::optional<InstalledVersionInfo> loaded,
                                           const AutomationsContext& context);

/// After the lock was read again: the update check of each package not checked yet, and the
/// prune of account installs the registry no longer has.
[[nodiscard]] PageUpdate check_installed_packages(const UpdatesState& state,
                                                  const AutomationsContext& context);

/// After the local package `name` was deleted: the check of the account install of that name,
/// when one is in the lock.
[[nodiscard]] PageUpdate after_local_package_deleted(const std::string& name,
                                                     const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::package_updates
