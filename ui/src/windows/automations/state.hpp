#pragma once

#include "account/client/account_handle.hpp"
#include "components/runtime_automations/runtime_automations.hpp"
#include "components/status_message/status_message.hpp"
#include "editor/content.hpp"
#include "looks/automations_look.hpp"
#include "script_packages/package_lock.hpp"
#include "session/registry/package_build_report.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"
#include "sessions/session_records.hpp"
#include "window/window_id.hpp"
#include "windows/automations/discover/state.hpp"
#include "windows/automations/edit_copy/state.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/folder_page/state.hpp"
#include "windows/automations/folder_tree/tree_facts.hpp"
#include "windows/automations/folder_tree/tree_load.hpp"
#include "windows/automations/install/state.hpp"
#include "windows/automations/item_editor/message.hpp"
#include "windows/automations/item_editor/state.hpp"
#include "windows/automations/loading/state.hpp"
#include "windows/automations/navigation/message.hpp"
#include "windows/automations/package_editor/state.hpp"
#include "windows/automations/package_page/state.hpp"
#include "windows/automations/package_settings/state.hpp"
#include "windows/automations/package_updates/state.hpp"
#include "windows/automations/palette/state.hpp"
#include "windows/automations/private_and_shared/state.hpp"
#include "windows/automations/session/state.hpp"
#include "windows/automations/sidebar/state.hpp"
#include "windows/automations/uninstall/state.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::automations {

using folder_tree::FolderTree;
using folder_tree::ItemKind;
using folder_tree::ItemRef;
using item_editor::ItemEditorPage;
using looks::AutomationsLook;
using tarvex_toolkit::window::WindowId;

/// What the sidebar marks and the breadcrumb names.
namespace selection {
struct Nothing {
    bool operator==(const Nothing&) const = default;
};
struct Item {
    std::string name;
    std::optional<std::string> folder;
    bool operator==(const Item&) const = default;
};
struct Folder {
    std::string path;
    bool operator==(const Folder&) const = default;
};
struct Module {
    std::string name;
    bool operator==(const Module&) const = default;
};
struct LocalPackage {
    std::string name;
    bool operator==(const LocalPackage&) const = default;
};
struct InstalledPackage {
    std::string reference;
    bool operator==(const InstalledPackage&) const = default;
};
struct PackageDependency {
    std::string package;
    std::string dependency;
    bool operator==(const PackageDependency&) const = default;
};
struct ScriptAutomation {
    std::string owner;
    std::string name;
    std::uint8_t kind = 0;
    bool operator==(const ScriptAutomation&) const = default;
};
struct Discover {
    bool operator==(const Discover&) const = default;
};
struct PrivateShared {
    bool operator==(const PrivateShared&) const = default;
};
struct Overview {
    bool operator==(const Overview&) const = default;
};
struct SessionStore {
    bool operator==(const SessionStore&) const = default;
};
} // namespace selection

using SidebarSelection =
    std::variant<selection::Nothing, selection::Item, selection::Folder, selection::Module,
                 selection::LocalPackage, selection::InstalledPackage, selection::PackageDependency,
                 selection::ScriptAutomation, selection::Discover, selection::PrivateShared,
                 selection::Overview, selection::SessionStore>;

/// A folder being created (no opened path) or shown.
struct FolderPage {
    /// The path as typed in the Path field.
    std::string path_text;
    std::optional<std::string> opened_path;
    std::optional<std::string> error;
    bool existing = false;
    bool enabled = true;
};

/// A local module being created or edited; its text is the window's script editor.
struct ModulePage {
    std::string module_name;
    std::string name_text;
    std::optional<std::filesystem::path> file_path;
    std::optional<std::string> error;
    bool is_new = true;
};

struct OverviewPage {};
struct LoadErrorsPage {
    folder_tree::LoadErrors errors;
};
/// The package pages belong to the package windows' work; until then they show a header.
struct PackageEditorPage {
    std::string name;
};
struct NewPackagePage {
    std::string name;
    std::optional<std::string> error;
};
struct PackageDetailPage {
    std::string reference;
};
struct ScriptAutomationPage {
    std::string owner;
    std::string name;
    std::uint8_t kind = 0;
};
struct DiscoverPage {};
struct PrivateSharedPage {};
struct SessionStorePage {};

using AutomationsPage =
    std::variant<OverviewPage, LoadErrorsPage, ItemEditorPage, FolderPage, ModulePage,
                 PackageEditorPage, NewPackagePage, PackageDetailPage, ScriptAutomationPage,
                 DiscoverPage, PrivateSharedPage, SessionStorePage>;

/// The status line's kind.
enum class StatusTone : std::uint8_t { Done, Failed };

/// The state of one automations window, bound to one server and the session it was opened
/// from (or last raised by).
struct State {
    WindowId id{};
    std::string server_name;
    sessions::SessionId session = 0;
    /// The home folder the server's files live below; none when it could not be found.
    std::optional<std::filesystem::path> home;
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    /// The account as the application last told the window of it: the update and the views
    /// read this, never `cloud`'s cell.
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account;
    std::optional<std::string> server_host;
    /// What the views draw with: the application's, which it sets again whenever it builds
    /// its looks anew, as the sections read the look from here. Never null.
    std::shared_ptr<const AutomationsLook> look;

    FolderTree folder_tree;
    /// A new value at every change of the tree, so what is worked out from it can tell the
    /// tree changed without comparing it.
    std::shared_ptr<const void> tree_revision = std::make_shared<const int>(0);
    /// The folder switches of `packages.json`, and why it could not be read.
    folder_tree::PackageTree package_tree;
    std::optional<std::string> package_tree_error;
    folder_tree::TreeSummary summary;
    folder_tree::PatternCache pattern_cache;
    folder_tree::LoadErrors load_errors = std::make_shared<const std::vector<std::string>>();
    /// The window's, as the tree is: every page reads them, and the loading fills them.
    std::vector<tarvex_records::automations::ServerModuleFile> modules;

    SidebarSelection selection = selection::Overview{};
    AutomationsPage page = OverviewPage{};
    sidebar::SidebarState sidebar;

    item_editor::ItemEditorState item_form;
    tarvex_toolkit::editor::Content script_content;
    bool unsaved_changes = false;
    std::optional<Navigation> pending_navigation;
    components::status_message::StatusMessage status;
    /// Whether the status tells of something done or of a failure.
    StatusTone status_tone = StatusTone::Done;
    bool advanced_scripting = false;

    palette::PaletteState palette;

    folder_page::FolderPageState folders;
    discover::DiscoverState discover;
    install::InstallState install;
    package_settings::PackagesState packages;
    package_settings::PackageSettingsState package_settings;
    package_editor::PackageEditorState package_editor;
    uninstall::UninstallState uninstall;
    package_page::PackagePageState package_page;
    package_updates::UpdatesState updates;
    edit_copy::EditCopyState edit_copy;
    private_and_shared::PrivateSharedState private_shared;
    /// The package an enabling install just finished, until the session's next build tells
    /// whether it runs: the package settings page sets it, the session's build clears it.
    std::optional<std::string> starting_package;
    session::SessionState from_session;
    loading::LoadingState loading;
};

/// What a new window starts from.
struct WindowOpening {
    WindowId id{};
    std::string server_name;
    sessions::SessionId session = 0;
    std::optional<std::filesystem::path> home{};
    tarvex_cloud::account::client::CloudAccountHandle cloud{};
    std::optional<std::string> server_host{};
    bool advanced_scripting = false;
    /// The session's credential store, for package secrets.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials{};
    /// None: the default design's, as every window's look is until the application's arrives.
    std::shared_ptr<const AutomationsLook> look{};
};

/// A window on the overview with nothing loaded yet.
[[nodiscard]] State make_state(WindowOpening opening);

} // namespace tarvex_ui::windows::automations
