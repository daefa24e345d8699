#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "editor/content.hpp"
#include "markdown/document.hpp"
#include "packages/client/publish_checks.hpp"
#include "packages/records/package_grant_view.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_names.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "windows/automations/manifest/form.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The package editor page's state: the open local package and its manifest form.

namespace tarvex_ui::windows::automations::package_editor {

/// The manifest editor's tabs, in strip order.
enum class ManifestSection : std::uint8_t { Settings, Capabilities, Network, Files, System };

struct PackageEditorState {
    /// The package as last read from its folder; none until the read after opening answers.
    std::optional<tarvex_records::script_packages::LocalPackage> editing_package;
    /// The name the page was opened for, while its read runs.
    std::optional<std::string> loading;
    std::optional<manifest::ManifestForm> manifest_form;
    bool manifest_dirty = false;
    bool manifest_editing = false;
    ManifestSection manifest_section = ManifestSection::Settings;
    /// The form as it was handed to the running save: edits made while it runs survive it.
    std::optional<manifest::ManifestForm> saving_form;
    /// The file open in the file editor; none shows the README.
    std::optional<std::string> package_selected_file;
    tarvex_toolkit::editor::Content package_file_content;
    std::shared_ptr<const tarvex_toolkit::markdown::Document> package_readme;
    /// A file's write runs: Save waits for it.
    bool file_saving = false;
    /// The rename field's text while renaming.
    std::optional<std::string> package_rename_text;
    bool package_delete_confirm = false;
    /// A rename or delete of the folder runs: its controls wait for it.
    bool folder_change_running = false;
    /// The page's line for what its work ended in (a read or write that failed).
    std::optional<std::string> package_status_text;
    /// Whether the cloud's record of the package says it is public; false until it answers.
    bool package_public = false;
    /// The package's id in the registry: present once its record is found among the user's
    /// own packages. Every sharing and version change needs it.
    std::optional<tarvex_platform::uuid::Uuid> package_id;
    std::vector<tarvex_records::script_packages::VersionListItem> published_versions;
    std::vector<tarvex_cloud::cloud_api::FriendView> package_friends;
    std::vector<tarvex_cloud::packages::records::PackageGrantView> package_grants;
    /// The friend list's filter text.
    std::string friend_filter;
    /// The last grant change's friend and outcome, for the line under the friend list.
    struct GrantResult {
        std::string label;
        std::optional<tarvex_cloud::cloud_api::CloudError> error;
    };
    std::vector<GrantResult> grant_results;
    /// The own-package record is being read.
    bool share_loading = false;
    /// A visibility, version or grant change runs: those controls wait for its answer.
    bool cloud_change_running = false;
    /// The unsandboxed-development confirmation is on screen.
    bool unsandboxed_confirm = false;
    /// The lock change of the sandbox mode runs: its controls wait for it.
    bool sandbox_change_running = false;
    /// A publish of this package runs.
    bool package_publishing = false;
    /// The running program's version, which a package's lowest program version is held to.
    std::string program_version;
    /// The declaration generator and interop scanner a publish runs; empty ones are the
    /// script runtime's own.
    tarvex_cloud::packages::client::TypingsGenerator generate_typings;
    tarvex_cloud::packages::client::InteropScanner scan_interop;
    /// The program's kept declaration generator, started when a package opens; none runs
    /// each publish's compiler from scratch.
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> declarations;
};

} // namespace tarvex_ui::windows::automations::package_editor
