#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/package_page/message.hpp"
#include "windows/automations/package_page/state.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/steps.hpp"

#include <string>

namespace tarvex_ui::windows::automations::package_page {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Opening the page of `specifier`: the source viewer back on the README with an empty cache,
/// and the load of what the registry says of the package (none for a local package or
/// without a cloud client).
[[nodiscard]] PageUpdate open_package_page(PackagePageState& state, const std::string& specifier,
                                           const AutomationsContext& context);

/// Everything opening an installed package's page starts: `open_package_page`, then its settings
/// and the review of its updates as steps.
[[nodiscard]] PageUpdate open_installed_package_page(PackagePageState& state,
                                                     const std::string& specifier,
                                                     const AutomationsContext& context);

/// Handles one message of the installed package page.
[[nodiscard]] PageUpdate package_page_update(PackagePageState& state, Message message,
                                             const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::package_page
