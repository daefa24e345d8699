#pragma once

#include "editor/content.hpp"
#include "markdown/document.hpp"
#include "script_packages/local_package.hpp"
#include "windows/automations/manifest/form.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
    /// The running program's version, which a package's lowest program version is held to.
    std::string program_version;
};

} // namespace tarvex_ui::windows::automations::package_editor
