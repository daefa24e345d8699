#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "credentials/credential_store.hpp"
#include "looks/automations_look.hpp"
#include "script_packages/local_package.hpp"
#include "windows/automations/discover/state.hpp"
#include "windows/automations/package_index/package_index.hpp"
#include "windows/automations/package_page/state.hpp"
#include "windows/automations/package_settings/state.hpp"
#include "windows/automations/package_updates/state.hpp"
#include "windows/automations/state.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_ui::windows::automations {

namespace palette {
struct PaletteEntries;
}

/// What a page reads and does not own. Every field refers into the window's `State`, so a
/// context is valid until that state is changed or moved; a page changes none of it but through
/// a step it returns (`page_update.hpp`) or a message to the window.
struct AutomationsContext {
    const std::optional<std::filesystem::path>& home;
    const std::string& server_name;
    const std::optional<std::string>& server_host;
    const tarvex_cloud::account::client::CloudAccountHandle& cloud;
    const tarvex_cloud::account::records::CloudAccountSnapshot& account;
    const looks::AutomationsLook& look;
    bool advanced_scripting = false;
    /// The installed and local packages.
    const package_index::PackageIndex& packages;
    /// The session's credential store; none: secrets go to the scrambled file.
    const std::shared_ptr<tarvex_platform::credentials::CredentialStore>& credentials;
    /// The page on show and what the sidebar marks.
    const AutomationsPage& page;
    const SidebarSelection& selection;
    /// The open package's version information and its held-back update, which the updates'
    /// page keeps.
    const package_updates::UpdatesState& updates;
    /// The Discover page's search and open package, whose install the install page makes.
    const discover::DiscoverState& discover;
    /// The session the window was opened from, and what it last told.
    sessions::SessionId session_id = 0;
    const session::SessionState& from_session;
    /// The package an enabling install just finished, until the session's next build.
    const std::optional<std::string>& starting_package;
    /// The server's local modules, and the script editor's text.
    const std::vector<tarvex_records::automations::ServerModuleFile>& modules;
    const tarvex_toolkit::editor::Content& script;
    /// The server's automations as last read, and the folder switches of `packages.json`.
    const FolderTree& folder_tree;
    const folder_tree::PackageTree& package_tree;
    /// The navigation held while the open form has unsaved edits.
    const std::optional<Navigation>& pending_navigation;
    /// The window, for a task that acts on it (a focus).
    WindowId window{};
    /// Whether the open script or file has edits not yet saved.
    const bool& unsaved_changes;
    /// The command palette's entries for its query, worked out when asked: only its keys read
    /// them.
    std::function<std::shared_ptr<const palette::PaletteEntries>()> palette_entries;
    /// The package page's settings section, once read.
    const std::optional<PackageSettingsPage>& package_settings;
    /// The installed package page, whose load the settings section may wait for.
    const package_page::PackagePageState& package_page;
    /// The local package open in the package editor, whose switch the settings page works too.
    const std::optional<tarvex_records::script_packages::LocalPackage>& editing_package;
    /// The tree's revision, new at each change of it, and its counts, which the sidebar's rows
    /// are worked out from.
    const std::shared_ptr<const void>& tree_revision;
    const folder_tree::TreeSummary& summary;
};

/// The context `state`'s pages read.
[[nodiscard]] AutomationsContext context_of(const State& state);

/// The account's nickname when the window has a cloud client and the nickname is not empty.
[[nodiscard]] std::optional<std::string> nickname_of(const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations
