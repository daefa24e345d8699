#pragma once

#include "windows/automations/manifest/form.hpp"

#include <expected>
#include <string>
#include <string_view>

// Turning the manifest form back into a manifest and the file it is saved as.

namespace tarvex_ui::windows::automations::manifest {

/// The manifest the form stands for: texts trimmed, empty list entries dropped, parameter
/// defaults read by their type, and the grant entries checked as the loader will. Else the
/// message of the first problem, in the save's order ("Version is required (e.g. 1.0.0).",
/// "Parameter “k”: ...", ...). What the form does not show is taken from `saved`, the manifest
/// the form was opened from: a column's default, required and secret flags and its own fields,
/// found by parameter and column key.
[[nodiscard]] std::expected<tarvex_records::script_packages::PackageManifest, std::string>
manifest_from_form(const ManifestForm& form,
                   const tarvex_records::script_packages::PackageManifest& saved);

/// The first grant entry of the form (network, read, write, environment; blank rows skipped)
/// that the loader refuses, or, for a host, that names no host a connection could match (a
/// blank inside it, a port outside 1 to 65535), with the reasons in the author's words.
[[nodiscard]] std::optional<ManifestEntryError> refused_grant_entry(const ManifestForm& form);

/// The save's line for `refused`: which entry, and why.
[[nodiscard]] std::string refused_entry_text(const ManifestEntryError& refused);

/// The text of `tarvex.package.json` for `manifest`: pretty-printed, its members in order,
/// then every member of `previous_text` (the file as it was, if any) that a manifest does not
/// hold, in its order; one line feed at the end. Fails with "Failed to serialize manifest: ".
[[nodiscard]] std::expected<std::string, std::string>
manifest_file_text(const tarvex_records::script_packages::PackageManifest& manifest,
                   std::string_view previous_text);

} // namespace tarvex_ui::windows::automations::manifest
