#pragma once

#include "script_packages/package_lock.hpp"
#include "windows/automations/context.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/steps.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What a page's update gives back: its task, and what it asks of the window beyond its own
// state, which the window's update does after the page's, in order.

namespace tarvex_ui::windows::automations {

namespace window_step {
/// The toast shows `text`.
struct ShowStatus {
    std::string text;
    StatusTone tone = StatusTone::Done;
};
/// `page` opens with `selection` marked.
struct ShowPage {
    SidebarSelection selection;
    AutomationsPage page;
};
/// The local packages are read again.
struct ReloadLocalPackages {};
/// The lock is read again, and the index with it.
struct ReloadInstalledPackages {};
/// Every session of the server reloads its automations.
struct ReloadSessions {};
/// The lock as an install wrote it (`PackageIndex::replace_installed`).
struct ReplaceInstalledPackages {
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
};
/// An install's settings dialogs are worked out for what it wrote, `specifier`'s first.
struct AskRequiredSettings {
    std::string specifier;
    bool enable = true;
    std::vector<package_settings::InstalledSettings> packages;
};
/// What a resolve of `specifier` says (`package_updates::record_resolution`).
struct RecordResolution {
    std::string specifier;
    tarvex_records::script_packages::ResolvedPackageWire resolved;
    tarvex_records::script_packages::PackagePermissions requested;
};
/// The lock entry of `specifier` takes the consent written for it.
struct SetConsent {
    std::string specifier;
    tarvex_records::script_packages::PackagePermissions permissions;
};
/// Whether `specifier`'s newer version waits for consent, as the sidebar marks it.
struct HoldForConsent {
    std::string specifier;
    bool held = false;
};
/// The lock entry of `specifier` takes the update mode written for it.
struct SetUpdateMode {
    std::string specifier;
    tarvex_records::script_packages::UpdateMode mode;
};
/// The open package page of `specifier` and its review load again.
struct ReopenPackagePage {
    std::string specifier;
};
/// An uninstall's removed packages leave the index (`PackageIndex::forget_removed`).
struct ForgetRemovedPackages {
    std::vector<std::string> removed;
    std::optional<std::string> kept_requirements;
};
/// The installed package page's failure line, or none to clear it.
struct SetPageNotice {
    std::optional<std::string> text;
};
/// The application is asked `request`.
struct Ask {
    Request request;
};
/// `message` reaches the window after this update, held like any other while a form is unsaved.
struct Send {
    Message message;
};
/// `message` is handled now, within this update, as if the page had handled it itself.
struct Forward {
    Message message;
};
/// The lock entry of `specifier` runs without its sandbox (`trusted`) or in it.
struct SetPackageTrusted {
    std::string specifier;
    bool trusted = false;
};
/// The review of updates takes the package page's load of `specifier` (none: it failed).
struct TakeVersionInfo {
    std::string specifier;
    std::optional<package_updates::InstalledVersionInfo> info;
};
/// The settings section waiting for `specifier`'s page takes the manifest its load brought.
struct TakePageManifest {
    std::string specifier;
};
/// An enabling install of `specifier` finished: the session's next build tells whether it runs.
struct SetStartingPackage {
    std::string specifier;
};
/// Every lock entry's key and switch join the index, `specifier`'s switch reading `enabled`.
struct IndexInstalledPackages {
    std::string specifier;
    bool enabled = true;
};
/// The switch of `specifier` and its lock entry, if it has one, read `enabled`.
struct SetPackageEnabled {
    std::string specifier;
    bool enabled = false;
};
/// The local packages as read, their manifests replacing their requirement lists.
struct ReplaceLocalPackages {
    LocalPackagesLoaded loaded;
};
/// The index's records worked out again from the lock and the local packages.
struct RefreshPackageRecords {};
/// Each installed package not checked yet has its update checked (`check_installed_packages`).
struct CheckInstalledPackages {};
/// What the registry says the installed cloud package `specifier` requires.
struct RecordRequirements {
    std::string specifier;
    std::vector<package_index::PackageRequirement> requirements;
};
} // namespace window_step

using WindowStep = std::variant<
    window_step::ShowStatus, window_step::ShowPage, window_step::ReloadLocalPackages,
    window_step::ReloadInstalledPackages, window_step::ReloadSessions,
    window_step::ReplaceInstalledPackages, window_step::AskRequiredSettings,
    window_step::RecordResolution, window_step::SetConsent, window_step::HoldForConsent,
    window_step::SetUpdateMode, window_step::ReopenPackagePage, window_step::ForgetRemovedPackages,
    window_step::SetPageNotice, window_step::Ask, window_step::Send, window_step::Forward,
    window_step::SetPackageTrusted, window_step::TakeVersionInfo, window_step::TakePageManifest,
    window_step::SetStartingPackage, window_step::IndexInstalledPackages,
    window_step::SetPackageEnabled, window_step::ReplaceLocalPackages,
    window_step::RefreshPackageRecords, window_step::CheckInstalledPackages,
    window_step::RecordRequirements>;

/// A page's task, whose messages are the window's, and its steps.
struct PageUpdate {
    Task task{};
    std::vector<WindowStep> steps{};
};

/// The same for a page whose task answers with the page's own messages, which the window wraps
/// where it routes them.
template <typename M> struct SectionUpdate {
    tarvex_toolkit::task::Task<M> task{};
    std::vector<WindowStep> steps{};
};

} // namespace tarvex_ui::windows::automations
