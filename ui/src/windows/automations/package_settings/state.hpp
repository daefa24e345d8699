#pragma once

#include "credentials/credential_store.hpp"
#include "windows/automations/package_index/package_index.hpp"
#include "windows/automations/package_settings/message.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::package_settings {

/// Where the settings section of an installed package learns what it declares when neither its
/// folder nor the package cache says.
enum class SettingsManifest : std::uint8_t {
    /// The registry, asked by the section itself.
    AskRegistry,
    /// The resolve of the page that opens with it (`take_page_manifest`).
    FromPage,
};

/// The window's packages beyond their lists: which are needed, where their secrets go, and the
/// line of the installed package page that several pages write.
struct PackagesState {
    /// The lock, the local packages, what they require and their marks.
    package_index::PackageIndex index;
    /// The session's credential store; none: secrets go to the scrambled file.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials;
    /// The installed package page's failure line.
    std::optional<std::string> page_notice;
};

/// The settings dialogs of an install, the settings section of a package's page, and the
/// page's enable switch.
struct PackageSettingsState {
    /// The install the dialogs belong to; its status names it, whichever dialog came last.
    std::string installing;
    bool installing_enabled = true;
    /// The names of the packages the install brought along, which its status names too.
    std::vector<std::string> installing_also;
    /// The dialog on screen, and those waiting behind it.
    std::optional<RequiredSettingsEntry> shown_required;
    std::deque<RequiredSettingsEntry> queued_required;
    /// Whether the install's dialogs are still being worked out.
    bool finding_required = false;
    bool saving_required = false;
    /// A value of this install's dialogs went to the scrambled file: the install's status says so.
    bool secret_fell_back = false;
    /// The package whose settings section is being read or shown, and that section.
    std::optional<std::string> settings_for;
    std::optional<PackageSettingsPage> settings;
    /// The section found no manifest of its own and takes the one the page's resolve brings.
    bool settings_wait_for_page = false;
    /// Whether the page's enable switch's write is running.
    bool setting_enabled = false;
};

} // namespace tarvex_ui::windows::automations::package_settings
