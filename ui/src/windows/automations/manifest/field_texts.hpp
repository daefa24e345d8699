#pragma once

#include "windows/automations/manifest/form.hpp"

#include <string>
#include <string_view>

// Where the form keeps each typed text, and which of the form's own texts pass their check:
// the edit and the views read a field's text and its rule from here, so a hint under a field
// shows for exactly the texts its rule refuses.
namespace tarvex_ui::windows::automations::manifest {

[[nodiscard]] std::string& field_text(ManifestForm& form, ManifestField field);
[[nodiscard]] const std::string& field_text(const ManifestForm& form, ManifestField field);
[[nodiscard]] std::string& field_text(ManifestParamRow& row, ParamField field);
[[nodiscard]] const std::string& field_text(const ManifestParamRow& row, ParamField field);
[[nodiscard]] std::string& field_text(ManifestColumnRow& row, ColumnField field);
[[nodiscard]] const std::string& field_text(const ManifestColumnRow& row, ColumnField field);
[[nodiscard]] std::string& field_text(ManifestOptionRow& row, OptionField field);
[[nodiscard]] const std::string& field_text(const ManifestOptionRow& row, OptionField field);

/// Whether the field's hint stays away for `text`: a version or a minimum client version blank
/// or a version once trimmed; a description or an entry any text. Parameters' texts are checked
/// by the save alone, against their type.
[[nodiscard]] bool field_accepts(ManifestField field, std::string_view text);

} // namespace tarvex_ui::windows::automations::manifest
