#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::automations::package_editor {

/// "tarvex://", the signed-in user's nickname ("local" without one), "/" and `name`.
[[nodiscard]] std::string package_ref_url(const State& state, std::string_view name);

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

/// The package editor page.
[[nodiscard]] Element package_editor_view(const State& state);

} // namespace tarvex_ui::windows::automations::package_editor
