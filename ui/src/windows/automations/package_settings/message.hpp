#pragma once

#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/param_values.hpp"

#include <expected>
#include <map>
#include <optional>
#include <set>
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

/// The settings section of a package's page: every declared parameter, what the form holds for
/// it, and which secrets are stored. A stored secret's text is never held.
struct PackageSettingsPage {
    std::string specifier;
    std::vector<PackageParameter> parameters;
    /// The line under the fields; none with `saved` shows "Saved.".
    std::optional<std::string> message;
    std::map<std::string, ParamValue, std::less<>> values;
    std::set<std::string, std::less<>> stored_secrets;
    std::set<std::string, std::less<>> edited_keys;
    bool saved = false;
    /// A save or clear is being written; the values it took, so edits made meanwhile survive.
    bool writing = false;
    std::map<std::string, ParamValue, std::less<>> written_values;
    bool operator==(const PackageSettingsPage&) const = default;
};

/// The section's "Save settings".
struct SavePackageSettings {};
/// The section's "Clear" of a stored secret.
struct ClearPackageSecret {
    std::string key;
};
/// The section of `page.specifier` built from what is stored; no parameters: no section.
struct PackageSettingsLoaded {
    PackageSettingsPage page;
    /// False when no manifest was at hand to say what the package declares.
    bool manifest_read = true;
};
/// The writes of the section's save, as `RequiredSettingsSaved`.
struct PackageSettingsSaved {
    std::string specifier;
    std::expected<bool, SettingWriteFailure> result;
};
/// The stored secret `key` of `specifier` is gone, or why it is not.
struct PackageSecretCleared {
    std::string specifier;
    std::string key;
    std::optional<std::string> error;
};

/// The installed package page's enable switch.
struct TogglePackageEnabled {
    std::string specifier;
};
/// The lock's enabled flag of `specifier` is now `enabled`, or why it is not.
struct PackageEnabledSet {
    std::string specifier;
    bool enabled = false;
    std::optional<std::string> error;
};

/// The sidebar's open mark of a same-named package: `specifier` on, `others` off.
struct ChoosePackageAlternative {
    std::string specifier;
    std::vector<std::string> others;
};
/// The switch's lock change was made, or why not.
struct PackageSwitched {
    std::string specifier;
    std::optional<std::string> error;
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

/// The lock was read again: the registry is asked what each installed cloud package without a
/// requirement list requires.
struct AskInstalledRequirements {};

namespace package_settings {
using Message = std::variant<ParamValueEdited, SaveRequiredSettings, SkipRequiredSettings,
                             RequiredSettingsFound, RequiredSettingsSaved, LocalPackagesLoaded,
                             InstalledPackagesLoaded, RequirementsResolved, SavePackageSettings,
                             ClearPackageSecret, PackageSettingsLoaded, PackageSettingsSaved,
                             PackageSecretCleared, TogglePackageEnabled, PackageEnabledSet,
                             ChoosePackageAlternative, PackageSwitched, AskInstalledRequirements>;
} // namespace package_settings

} // namespace tarvex_ui::windows::automations
