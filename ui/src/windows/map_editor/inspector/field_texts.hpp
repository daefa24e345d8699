#pragma once

#include "windows/map_editor/inspector/state.hpp"

#include <string>
#include <string_view>

// Where the form keeps each typed text, and which texts a field commits: the update and the
// views read a field's text and its rule from here, so the "invalid value" line under a field
// shows exactly when the update keeps its text without committing it.
namespace tarvex_ui::windows::map_editor::inspector {

[[nodiscard]] std::string& field_text(InspectorState& form, RoomField field);
[[nodiscard]] const std::string& field_text(const InspectorState& form, RoomField field);
[[nodiscard]] std::string& field_text(InspectorState& form, LabelField field);
[[nodiscard]] const std::string& field_text(const InspectorState& form, LabelField field);
[[nodiscard]] std::string& field_text(InspectorState& form, ShapeField field);
[[nodiscard]] const std::string& field_text(const InspectorState& form, ShapeField field);
[[nodiscard]] std::string& field_text(InspectorState& form, DraftField field);
[[nodiscard]] std::string& field_text(ExitRow& row, ExitField field);
[[nodiscard]] const std::string& field_text(const ExitRow& row, ExitField field);

/// The drafts of a new property of the list: its name's and its value's.
struct PropertyDrafts {
    DraftField name;
    DraftField value;
};
[[nodiscard]] PropertyDrafts property_drafts(PropertyList list);

/// Whether the field commits `text`: a title, a label's text, an exit's path or command any
/// text; a colour a colour, or also none but for a label's text colour; a level an integer; a
/// place or an exit's weight a number; a font size or weight a whole number from 1; a stroke
/// width or corner radius a number from 0; an exit's room a whole number, or blank for none.
[[nodiscard]] bool field_accepts(RoomField field, std::string_view text);
[[nodiscard]] bool field_accepts(LabelField field, std::string_view text);
[[nodiscard]] bool field_accepts(ShapeField field, std::string_view text);
[[nodiscard]] bool field_accepts(ExitField field, std::string_view text);

} // namespace tarvex_ui::windows::map_editor::inspector
