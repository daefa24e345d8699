#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/package_editor/message.hpp"
#include "windows/automations/package_editor/state.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/steps.hpp"

#include <string>

namespace tarvex_ui::windows::automations::package_editor {

/// What the page's update gives back: its task answers with the page's own messages.
using EditorUpdate = OwnPageUpdate<Message>;

/// Handles one message of the package editor page or the new-package form.
[[nodiscard]] EditorUpdate package_editor_update(PackageEditorState& state, Message message,
                                                 const AutomationsContext& context);

/// Opens the package editor page for the local package `name`: closes the manifest editor,
/// clears the page's line and reads the package.
[[nodiscard]] EditorUpdate package_editor_open(PackageEditorState& state, std::string name,
                                               const AutomationsContext& context);

/// Shows the README for "README.md", else reads the file `path` of the open package into the
/// file editor. A navigation: the unsaved-edits guard holds it while the editor has edits.
[[nodiscard]] EditorUpdate select_package_file(PackageEditorState& state, std::string path,
                                               const AutomationsContext& context);

/// Whether `message` edits the open file.
[[nodiscard]] bool marks_unsaved(const Message& message);

/// Drops the manifest form's unsaved edits, as the unsaved-edits guard's Discard does.
void discard_manifest_edits(PackageEditorState& state);

} // namespace tarvex_ui::windows::automations::package_editor
