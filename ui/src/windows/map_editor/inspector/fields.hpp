#pragma once

#include "element/element.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/inspector/field_texts.hpp"
#include "windows/map_editor/inspector/state.hpp"
#include "windows/map_editor/message.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The pieces the inspector's sections share: captions, labelled fields with their "invalid
// value" line, the colour swatch, the properties editor and the geometry fields.
namespace tarvex_ui::windows::map_editor::inspector {

namespace element = tarvex_toolkit::element;
using InspectorElement = element::Element<Message>;

/// The window's message for an inspector field's.
template <typename M> [[nodiscard]] Message inspect(M message) {
    return Message(Inspector{InspectorMessage(std::move(message))});
}

/// What a text field of the form sends on every edit: its family's message naming it.
[[nodiscard]] std::function<Message(std::string)> text_changes(RoomField field);
[[nodiscard]] std::function<Message(std::string)> text_changes(LabelField field);
[[nodiscard]] std::function<Message(std::string)> text_changes(ShapeField field);
[[nodiscard]] std::function<Message(std::string)> text_changes(DraftField field);
[[nodiscard]] std::function<Message(std::string)> text_changes(std::size_t row, ExitField field);

/// A text of size `size` in the default font at line height 1.3.
[[nodiscard]] element::Text inspector_text(std::string content, double size);
/// A caption above a field: size 11, muted.
[[nodiscard]] element::Text caption(std::string content, const looks::MapEditorLook& look);
/// A single-line input showing `value`, sending `changed(text)` on every edit.
[[nodiscard]] element::TextInput<Message> field_input(std::string id, std::string placeholder,
                                                      std::string value,
                                                      std::function<Message(std::string)> changed,
                                                      double size,
                                                      const looks::MapEditorLook& look);
/// Whether a field shows "invalid value" under its input.
enum class Validity { Valid, Invalid };
/// The caption, the input and, for an invalid text, "invalid value" under it.
[[nodiscard]] InspectorElement labelled_field(std::string caption_text, InspectorElement input,
                                              Validity validity, const looks::MapEditorLook& look);

/// What a field of the form shows besides its text.
struct FieldLabels {
    std::string caption;
    std::string id;
    std::string placeholder;
};

/// A room's, label's or shape's text field: its caption, its input sending the field's message
/// and, for a text the field does not commit, "invalid value" under it.
template <typename Field>
[[nodiscard]] InspectorElement form_field(const InspectorState& form, Field field,
                                          FieldLabels labels, const looks::MapEditorLook& look) {
    constexpr double kFormFieldSize = 14;
    const std::string& text = field_text(form, field);
    return labelled_field(std::move(labels.caption),
                          field_input(std::move(labels.id), std::move(labels.placeholder), text,
                                      text_changes(field), kFormFieldSize, look),
                          field_accepts(field, text) ? Validity::Valid : Validity::Invalid, look);
}

/// The item's heading, with a lock after it for a secret one.
enum class Secrecy { Public, Secret };
[[nodiscard]] InspectorElement inspector_heading_view(std::string text, Secrecy secrecy,
                                                      const looks::MapEditorLook& look);

/// The 18-pixel box beside a colour field, filled with its colour (or the picker's while it is
/// open there), a slashed circle without one; pressing it opens or closes the picker.
[[nodiscard]] InspectorElement color_swatch_button(const InspectorState& form,
                                                   std::string_view color_text,
                                                   const ColorTarget& target, std::string id,
                                                   const looks::MapEditorLook& look);
/// A colour field as `form_field` makes it, with its swatch (id: the input's with "-swatch")
/// beside it; the picker, `picker_under`, goes under both.
template <typename Field>
[[nodiscard]] InspectorElement color_form_field(const InspectorState& form, Field field,
                                                const ColorTarget& target, FieldLabels labels,
                                                const looks::MapEditorLook& look) {
    // Puts the swatch level with the input, under the caption.
    constexpr double kSwatchTop = 14;
    std::string swatch_id = labels.id + "-swatch";
    return element::row<Message>(
               {element::container<Message>(form_field(form, field, std::move(labels), look))
                    .width(element::fill),
                element::column<Message>(
                    {element::space(element::Length::shrink(), element::Length::fixed(kSwatchTop)),
                     color_swatch_button(form, field_text(form, field), target,
                                         std::move(swatch_id), look)})})
        .spacing(tarvex_theme::look::kControlSpacing)
        .align_y(element::Alignment::End);
}

/// The picker under a colour field, when it is open there.
[[nodiscard]] InspectorElement picker_under(const InspectorState& form, const ColorTarget& target);

/// The messages of one properties editor (a room's or the area's).
struct PropertyEditorConfig {
    /// The ids of its controls start with this.
    std::string id_prefix;
    Message add;
    std::function<Message(std::size_t, std::string)> value_changed;
    std::function<Message(std::size_t)> remove;
    std::function<Message(std::string)> new_name_changed;
    std::function<Message(std::string)> new_value_changed;
    /// The lock beside each row, sending the mark the row is to have; none: no locks.
    std::function<Message(std::size_t, bool)> secret_toggled{};
};

/// The messages of the list's editor, with or without the rows' locks.
enum class SecretLocks { Hidden, Shown };
[[nodiscard]] inline SecretLocks locks_of(bool secrets) {
    return secrets ? SecretLocks::Shown : SecretLocks::Hidden;
}
[[nodiscard]] PropertyEditorConfig property_editor_config(PropertyList list, SecretLocks locks);

/// "Properties": a row a property (its name, its value to edit, a trash button), then the
/// line that adds one.
[[nodiscard]] InspectorElement properties_editor_view(const std::vector<PropertyRow>& properties,
                                                      const std::string& new_name,
                                                      const std::string& new_value,
                                                      const PropertyEditorConfig& config,
                                                      const looks::MapEditorLook& look);

/// A "Secret" box (the room's, a label's or shape's, an exit's) sending its new state.
[[nodiscard]] InspectorElement secret_checkbox(std::string label, bool checked, std::string id,
                                               std::function<Message(bool)> toggled,
                                               double text_size, const looks::MapEditorLook& look);

/// The outcome of the last secret marking: the refusal in the danger colour, else what
/// changed; nothing without either.
[[nodiscard]] InspectorElement inspector_secret_note_view(const InspectorState& form,
                                                          const looks::MapEditorLook& look);

/// A button with the trash glyph sending `press`.
[[nodiscard]] InspectorElement trash_icon_button(Message press, std::string id,
                                                 const looks::MapEditorLook& look);

/// The X, Y, Width and Height fields of a label or shape.
[[nodiscard]] InspectorElement
geometry_fields_view(const GeometryTexts& texts, std::string id_prefix,
                     const std::function<Message(GeometryField, std::string)>& changed,
                     const looks::MapEditorLook& look);

/// A text in the icon font.
[[nodiscard]] element::Text glyph(char32_t code_point, double size);

} // namespace tarvex_ui::windows::map_editor::inspector
