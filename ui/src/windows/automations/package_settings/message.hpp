#pragma once

#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/param_values.hpp"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The server's packages beyond their pages: the reads of the local packages and the lock that
// keep the requirement index, and the settings dialogs of an install with their writes.

namespace tarvex_ui::windows::automations {

/// One "Configure {} v{}" dialog: the required parameters of a just installed package that
/// have no stored value yet, and what the user typed for them.
struct RequiredSettingsEntry {
    std::string specifier;
    std::string name;
    std::string version;
    std::vector<PackageParameter> missing;
    std::optional<std::string> error;
    std::map<std::string, ParamValue, std::less<>> values;
    /// What the consent chose: "Install & enable" or not.
    bool enable = true;
    bool operator==(const RequiredSettingsEntry&) const = default;
};

/// One edit of a settings field; `in_required_settings` tells the dialog from the settings page.
struct ParamValueEdited {
    std::string key;
    ParamValueEdit edit;
    bool in_required_settings = false;
};
/// The dialog's "Save".
struct SaveRequiredSettings {};
/// The dialog's "Cancel": the package stays installed without the values.
struct SkipRequiredSettings {};
/// The dialogs an install of `specifier` needs, one per package with missing values.
struct RequiredSettingsFound {
    std::string specifier;
    bool enable = true;
    std::vector<RequiredSettingsEntry> entries;
};
/// Why one value of a save was not written.
struct SettingWriteFailure {
    std::string key;
    std::string error;
};
/// The writes of the shown dialog's values: whether a secret went to the scrambled file, or
/// the first that failed (those before it stay written).
struct RequiredSettingsSaved {
    std::string specifier;
    std::expected<bool, SettingWriteFailure> result;
};

/// The local packages' names, sorted, each with its manifest when it loaded.
struct LocalPackagesLoaded {
    std::vector<std::string> names;
    std::vector<std::optional<tarvex_records::script_packages::PackageManifest>> manifests;
};
/// The lock's entries after local installs were reconciled; empty when it did not load.
struct InstalledPackagesLoaded {
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
};
/// What an installed cloud package requires, as the registry resolved it, or why it did not.
struct RequirementsResolved {
    std::string specifier;
    std::expected<std::vector<package_index::PackageRequirement>, std::string> requirements;
};

namespace package_settings {
using Message = std::variant<ParamValueEdited, SaveRequiredSettings, SkipRequiredSettings,
                             RequiredSettingsFound, RequiredSettingsSaved, LocalPackagesLoaded,
                             InstalledPackagesLoaded, RequirementsResolved>;
} // namespace package_settings

} // namespace tarvex_ui::windows::automations
