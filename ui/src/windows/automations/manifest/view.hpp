#pragma once

#include "windows/automations/manifest/form.hpp"
#include "windows/automations/package_editor/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The manifest editor's views: the read-only summary, the section tabs and the sections of the
// form, and the pieces they are built from. Each control sends `ManifestEdited` with one edit.

namespace tarvex_ui::windows::automations::manifest {

using package_editor::ManifestSection;

/// Hints of what a save or a publish will refuse are drawn in one fixed amber.
inline constexpr element::Color kHintAmber{224.0f / 255, 138.0f / 255, 30.0f / 255, 1};

/// The lines of text a list editor is labelled with.
struct ListLabels {
    std::string_view title;
    std::optional<std::string_view> help;
    std::string_view placeholder;
    std::string_view noun;
};
[[nodiscard]] const ListLabels& list_labels(ManifestListKind kind);

/// A list editor: one input and remove button a row, "None." for an empty list, then "Add ".
/// A refused entry of this list has its reason under its row.
[[nodiscard]] Element
manifest_text_list_editor(const blocks::BlockLook& look, ManifestListKind kind,
                          std::span<const std::string> entries,
                          const std::optional<ManifestEntryError>& refused = std::nullopt);
[[nodiscard]] Element manifest_add_button(const blocks::BlockLook& look, std::string label,
                                          Message press);
/// The label in a box 104 wide, then `field`.
[[nodiscard]] Element manifest_labeled_field(const blocks::BlockLook& look, std::string label,
                                             Element field);
[[nodiscard]] Element manifest_sandbox_note(const blocks::BlockLook& look);

/// One tab of the section strip; a count of 0, or one not shown, shows the label alone.
[[nodiscard]] Element manifest_section_tab(const blocks::BlockLook& look, ManifestSection selected,
                                           ManifestSection tab, std::string label, bool show_count,
                                           std::uint64_t count);

[[nodiscard]] Element manifest_param_options_editor(const blocks::BlockLook& look,
                                                    OptionsOwner owner,
                                                    std::span<const ManifestOptionRow> options);
/// A table's column (`table` true) or a list's element type.
[[nodiscard]] Element manifest_param_columns_editor(const blocks::BlockLook& look,
                                                    std::uint64_t param, std::uint64_t column,
                                                    const ManifestColumnRow& row, bool table);

/// The line under "Requires tarvex": none for an empty text or one at most `program_version`.
[[nodiscard]] std::optional<std::string> min_version_check(std::string_view text,
                                                           std::string_view program_version);

/// The choices of a dropdown parameter's default: "(no default)" first, then each option with a
/// value, as (value, shown label).
struct DefaultChoice {
    std::string value;
    std::string label;
};
[[nodiscard]] std::vector<DefaultChoice>
default_choices(std::span<const ManifestOptionRow> options);

/// The Settings section: hosts, lowest program version, dependencies, required packages,
/// importability and the parameter cards.
[[nodiscard]] Element manifest_form_view(const blocks::BlockLook& look, const ManifestForm& form,
                                         std::span<const std::string> suggestions,
                                         std::string_view program_version);
[[nodiscard]] Element
manifest_capabilities_section(const blocks::BlockLook& look,
                              const std::array<bool, kManifestCapabilityCount>& capabilities);
[[nodiscard]] Element manifest_hosts_section(const blocks::BlockLook& look,
                                             const ManifestForm& form);
[[nodiscard]] Element manifest_paths_section(const blocks::BlockLook& look,
                                             const ManifestForm& form);
[[nodiscard]] Element manifest_env_section(const blocks::BlockLook& look, const ManifestForm& form);

/// The manifest as loaded, read-only, with its Edit button.
[[nodiscard]] Element
manifest_summary_view(const blocks::BlockLook& look,
                      const tarvex_records::script_packages::PackageManifest& manifest);

} // namespace tarvex_ui::windows::automations::manifest
