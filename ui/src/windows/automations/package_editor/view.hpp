#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::automations::package_editor {

/// "tarvex://", the signed-in user's nickname ("local" without one), "/" and `name`.
[[nodiscard]] std::string package_ref_url(const State& state, std::string_view name);
[[nodiscard]] std::string package_ref_url(const AutomationsContext& context, std::string_view name);

/// What the dependency drop-down offers: the local packages' references, then the installed
/// ones, less the own package and those the list names already; sorted, each once.
[[nodiscard]] std::vector<std::string>
dependency_suggestions(std::string_view own, std::span<const std::string> dependencies,
                       std::span<const std::string> local_references,
                       std::span<const std::string> installed_specifiers);

/// The manifest card: the summary, or the editor with its tabs and save bar.
[[nodiscard]] Element manifest_card(const State& state);

/// What the file editor highlights `path` as: the text after the last dot of its name, "ts"
/// for a name without one or only a leading one.
[[nodiscard]] std::string highlight_extension(std::string_view path);

/// The package's files beside the README, the open file's editor or a hint.
[[nodiscard]] Element files_area(const State& state);

/// The form that names a new package before its folder is made.
[[nodiscard]] Element new_package_view(const State& state, const NewPackagePage& page);

/// Why a version cannot be published: it was published before (whatever became of it), or
/// the message saying what is wrong with it.
struct PublishBlocker {
    bool already_published = false;
    std::string message;

    bool operator==(const PublishBlocker&) const = default;
};
[[nodiscard]] std::optional<PublishBlocker>
publish_blocker(std::string_view version,
                std::span<const tarvex_records::script_packages::VersionListItem> published);

/// The page's version: the form's, trimmed, while there is a form; else the manifest's as
/// stored.
[[nodiscard]] std::string page_version_text(const PackageEditorState& page);

/// How the hint under Publish is drawn: a plain note (the version is the one just published),
/// a warning (edits to save, a version number used before), or an error (not a version).
enum class HoldTone : std::uint8_t { Note, Warning, Danger };

/// What keeps Publish from being pressed, as the hint under it says it; none when it may be
/// pressed.
struct PublishHold {
    std::string text;
    HoldTone tone = HoldTone::Warning;

    bool operator==(const PublishHold&) const = default;
};
[[nodiscard]] std::optional<PublishHold> publish_hold(const State& state);
/// The same for `page`, with whether the window holds unsaved edits.
[[nodiscard]] std::optional<PublishHold> publish_hold(const PackageEditorState& page,
                                                      bool unsaved_changes);

/// The publish row and its hint.
[[nodiscard]] Element publish_section(const State& state);
/// The published versions with their yank and delete controls.
[[nodiscard]] Element versions_section(const State& state);
/// The visibility card and, for a private package, the friends to share it with.
[[nodiscard]] Element sharing_section(const State& state);

/// Whether the open package runs unsandboxed: its lock entry (by its reference) is trusted.
[[nodiscard]] bool develops_unsandboxed(const State& state);
[[nodiscard]] bool develops_unsandboxed(const PackageEditorState& page,
                                        const AutomationsContext& context);

/// The sandbox mode: what the sandboxed package may do, or the unsandboxed warning, with the
/// controls that switch between them.
[[nodiscard]] Element sandbox_section(const State& state);

/// The package editor page.
[[nodiscard]] Element package_editor_view(const State& state);

} // namespace tarvex_ui::windows::automations::package_editor
