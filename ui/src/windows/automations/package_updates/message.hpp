#pragma once

#include "packages/client/installed_versions.hpp"
#include "script_packages/package_lock.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Newer versions of installed packages: what the registry offers, what a new version asks for
// beyond the recorded consent, granting it, and which version a package follows.

namespace tarvex_ui::windows::automations::package_updates {

using tarvex_cloud::packages::client::CheckedUpdate;
using tarvex_cloud::packages::client::InstalledVersionInfo;
using tarvex_records::script_packages::PackagePermissions;

/// What `specifier` would load now, checked at a reload of the installed packages.
struct UpdateChecked {
    std::string specifier;
    std::expected<CheckedUpdate, std::string> checked;
};
/// "Grant & update" of the held-back card.
struct GrantAndUpdate {};
/// "Keep current version" and "OK" of the held-back card.
struct DismissHeldBackUpdate {};
/// "Auto — track latest" (none) or a version picked to stay on.
struct SetPackageUpdateMode {
    std::optional<std::string> version;
};
/// A consent written for `specifier`: granted by the user, or narrowed to what a version asks.
struct ConsentWritten {
    std::string specifier;
    PackagePermissions permissions;
    bool granted = false;
    std::optional<std::string> error;
};
/// The update mode written for `specifier`, or why not.
struct UpdateModeWritten {
    std::string specifier;
    tarvex_records::script_packages::UpdateMode mode;
    std::optional<std::string> error;
};

/// What a check of the account's installs did to the lock.
enum class AccountInstallOutcome : std::uint8_t { Removed, Restored, Unchanged };
struct AccountInstallChecked {
    AccountInstallOutcome outcome = AccountInstallOutcome::Unchanged;
};

using Message =
    std::variant<UpdateChecked, GrantAndUpdate, DismissHeldBackUpdate, SetPackageUpdateMode,
                 ConsentWritten, UpdateModeWritten, AccountInstallChecked>;

} // namespace tarvex_ui::windows::automations::package_updates
