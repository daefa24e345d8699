#pragma once

#include "packages/client/uninstall_impact.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// Uninstalling an installed package: the confirmation, what goes with the package, and the
// removal itself.

namespace tarvex_ui::windows::automations {

/// "Uninstall {}…" or "Remove standalone install…" of the open package's page.
struct RequestUninstall {};
/// What uninstalling `specifier` takes with it.
struct UninstallImpactLoaded {
    std::string specifier;
    tarvex_cloud::packages::client::UninstallImpact impact;
};
/// "Keep them": only the package and what requires it go.
struct KeepUnneededPackages {};
struct CancelUninstall {};
/// The confirmation's confirming button.
struct ConfirmUninstall {};
/// The uninstall of `specifier` removed `removed` from the lock (in lock order), or `error`
/// says why the lock was left as it was. `cleanup_error`: the first settings or secret that
/// could not be cleared afterwards. `stays_as_dependency`: a needed package that stays
/// requires it, so it runs on and keeps its settings.
struct UninstallFinished {
    std::string specifier;
    std::vector<std::string> removed;
    std::optional<std::string> error;
    std::optional<std::string> cleanup_error;
    bool stays_as_dependency = false;
};

namespace uninstall {
using Message = std::variant<RequestUninstall, UninstallImpactLoaded, KeepUnneededPackages,
                             CancelUninstall, ConfirmUninstall, UninstallFinished>;
} // namespace uninstall

} // namespace tarvex_ui::windows::automations
