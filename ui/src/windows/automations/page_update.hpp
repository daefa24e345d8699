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
/// One field of a lock entry, as a write made it.
namespace lock_field {
/// The consent written for the package.
struct Consent {
    tarvex_records::script_packages::PackagePermissions permissions;
};
/// The update mode written for it.
struct Mode {
    tarvex_records::script_packages::UpdateMode mode;
};
/// Whether it runs without its sandbox (`trusted`) or in it.
struct Trusted {
    bool trusted = false;
};
} // namespace lock_field
using LockField = std::variant<lock_field::Consent, lock_field::Mode, lock_field::Trusted>;

/// The lock entry of `specifier` takes `field` as written, if the lock still has the entry.
struct SetLockField {
    std::string specifier;
    LockField field;
};
/// Whether `specifier`'s newer version waits for consent, as the sidebar marks it.
struct HoldForConsent {
    std::string specifier;
    bool held = false;
};
/// The open package page of `specifier` and its review load again.
struct ReopenPackagePage {
    std::string specifier;
};
/// The settings section of the installed package `specifier`, whose page opens, is read
/// (`package_settings::open_installed_settings`).
struct OpenInstalledSettings {
    std::string specifier;
    package_settings::SettingsManifest fallback = package_settings::SettingsManifest::AskRegistry;
};
/// The review of updates starts over for the page of `specifier`
/// (`package_updates::open_installed_package`).
struct OpenPackageUpdates {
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
/// The packages the session's last build left out, as the sidebar marks them.
struct ReplaceLeftOut {
    package_index::KeySet left_out;
};
/// What a read of the files gave becomes the window's tree (`take_loaded`).
struct TakeLoaded {
    folder_tree::LoadedAutomations loaded;
    ErrorsPage page = ErrorsPage::Keep;
};
/// The server's local modules as last listed.
struct SetModules {
    std::vector<tarvex_records::automations::ServerModuleFile> modules;
};
/// The advanced scripting setting as the settings file last said.
struct SetAdvancedScripting {
    bool enabled = false;
};
/// Discover's suggestions are searched for (`discover::start_suggestions`).
struct StartSuggestions {};
/// A change to the files was made: the page that asked for it takes the outcome.
struct ChangeMade {
    files::FileChange change;
    files::ChangeOutcome outcome;
};
/// `change` is made now, or after the changes before it.
struct StartChange {
    files::FileChange change;
};
/// The menus and confirmations of the page being left close (`reset_editor_state`).
struct CloseMenus {};
/// The sidebar marks `selection`; the page stays.
struct Select {
    SidebarSelection selection;
};
/// `page` is on show; the selection stays.
struct SetPage {
    AutomationsPage page;
};
/// The script editor holds `text`.
struct SetScript {
    std::string text;
};
/// The open form or module has no unsaved edits; `forget_held` drops the held navigation too.
struct ClearUnsaved {
    bool forget_held = false;
};
/// The script editor does `action`.
struct EditScript {
    tarvex_toolkit::editor::Action action;
};
/// The on/off switch of the item or folder on show flips.
struct ToggleOpenSwitch {};
/// The manifest form drops its edits (`package_editor::discard_manifest_edits`).
struct DiscardManifestEdits {};
/// The navigation held for the unsaved edits is dropped; the edits stay.
struct DropHeldNavigation {};
/// The sidebar's New menu closes.
struct CloseNewMenu {};
/// The settings section of `specifier`, declaring `parameters`, is read for the page on show.
struct OpenPackageSettings {
    std::string specifier;
    std::vector<tarvex_records::script_packages::PackageParameter> parameters;
};
/// The new-package form, while on show, becomes `form`.
struct SetNewPackageForm {
    NewPackagePage form;
};
/// The local package `name` is gone: an install of it from the account waits for the registry.
struct LocalPackageDeleted {
    std::string name;
};
/// The lock entry as a write made it (`PackageIndex::put_installed`).
struct PutInstalledPackage {
    tarvex_records::script_packages::LockedPackage entry;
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
/// None: the package is no longer watched, the session's build has told.
struct SetStartingPackage {
    std::optional<std::string> specifier;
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
/// Everything opening the installed package page of `specifier` starts, its settings and the
/// review of its updates with it (`package_page::open_installed_package_page`).
struct OpenInstalledPackagePage {
    std::string specifier;
};
} // namespace window_step

using WindowStep = std::variant<
    window_step::ShowStatus, window_step::ShowPage, window_step::ReloadLocalPackages,
    window_step::ReloadInstalledPackages, window_step::ReloadSessions,
    window_step::ReplaceInstalledPackages, window_step::AskRequiredSettings,
    window_step::SetLockField, window_step::HoldForConsent, window_step::ReopenPackagePage,
    window_step::OpenInstalledSettings, window_step::OpenPackageUpdates,
    window_step::ForgetRemovedPackages, window_step::SetPageNotice, window_step::Ask,
    window_step::Send, window_step::Forward, window_step::ReplaceLeftOut, window_step::TakeLoaded,
    window_step::SetModules, window_step::SetAdvancedScripting, window_step::StartSuggestions,
    window_step::ChangeMade, window_step::StartChange, window_step::CloseMenus, window_step::Select,
    window_step::SetPage, window_step::SetScript, window_step::ClearUnsaved,
    window_step::EditScript, window_step::ToggleOpenSwitch, window_step::DiscardManifestEdits,
    window_step::DropHeldNavigation, window_step::CloseNewMenu, window_step::OpenPackageSettings,
    window_step::SetNewPackageForm, window_step::LocalPackageDeleted,
    window_step::PutInstalledPackage, window_step::TakeVersionInfo, window_step::TakePageManifest,
    window_step::SetStartingPackage, window_step::IndexInstalledPackages,
    window_step::SetPackageEnabled, window_step::ReplaceLocalPackages,
    window_step::RefreshPackageRecords, window_step::CheckInstalledPackages,
    window_step::RecordRequirements, window_step::OpenInstalledPackagePage>;

/// A page's task, whose messages are the window's, and its steps.
struct PageUpdate {
    Task task{};
    std::vector<WindowStep> steps{};
};

/// A page's task of its own messages, which the window wraps as it routes them, and its steps.
template <typename PageMessage> struct OwnPageUpdate {
    tarvex_toolkit::task::Task<PageMessage> task{};
    std::vector<WindowStep> steps{};
};

/// `page`'s task, then its steps done on `state` in order, as the window's update does them.
[[nodiscard]] Update applied(State& state, PageUpdate page);

/// The same for a page whose task answers with its own messages, wrapped in `Wrapper`.
template <typename Wrapper, typename M> Update applied(State& state, OwnPageUpdate<M> page) {
    return applied(state, PageUpdate{.task = std::move(page.task).map(wrapped_in<Wrapper>()),
                                     .steps = std::move(page.steps)});
}

} // namespace tarvex_ui::windows::automations
