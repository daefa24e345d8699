/*
 * Builds the inspector's shared widgets: text, inputs, colour swatches, secret marks, property
 * lists and geometry fields. The views hold no state; they draw from the form and the look, and
 * each handler wraps the user's input in a message that names the field, row or list it belongs
 * to. The property editor is driven by a `PropertyEditorConfig`, so the room's and the area's
 * lists share one layout and differ in their ids and messages. Handlers copy what they capture,
 * because they run after the view function has returned.
 */
#include "windows/map_editor/inspector/fields.hpp"

#include "compiler/warnings.hpp"
#include "icons/icon_font.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "map/color.hpp"
#include "windows/map_editor/inspector/values.hpp"
#include "windows/map_editor/toolbar.hpp"

#include <array>
#include <utility>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace icons = tarvex_theme::icons;
namespace im = inspector_message;

constexpr double kLineHeight = 1.3;
constexpr double kCaptionSize = 11;
constexpr double kPropertySize = 13;
constexpr double kFieldSize = 14;
// With the padding of 2 on both sides the swatch button comes to 18 + 2 * 2 = 22 across.
constexpr double kSwatchSide = 18;
constexpr double kSwatchGlyphSize = 14;
constexpr double kSwatchPadding = 2;
// Also the size of the lock in a property row, so both icons of a row match; `kLockSize` is for
// the heading's lock.
constexpr double kTrashSize = 14;
constexpr double kLockSize = 13;
constexpr double kHeadingSize = 16;
constexpr double kSlashAlpha = 0.4;
constexpr double kBoxSize = 14;
constexpr double kNoteSize = 12;
constexpr float kNoteAlpha = 0.7F;
constexpr float kPlainLockAlpha = 0.35F;
// Shares of the width left after the row's buttons: the name takes 2 of 5 parts and the value 3.
// Property rows and the row for a new property both use them, which keeps their columns roughly in
// line.
constexpr std::uint16_t kNameWidth = 2;
constexpr std::uint16_t kValueWidth = 3;

// While the picker is open on this target its own colour wins over the text, so the swatch follows
// the picker even if the text does not hold that colour yet. None when the text gives no colour.
std::optional<element::Color> swatch_color(const InspectorState& form, std::string_view text,
                                           const ColorTarget& target) {
    if (form.picker && form.picker->target == target) {
        return widgets::color_picker::hsv_to_rgb(form.picker->hsv);
    }
    return color_of(text);
}

// The lock of a property row: filled for a secret one, open and faint for a plain one.
InspectorElement secret_toggle(const PropertyRow& row, std::size_t index,
                               const PropertyEditorConfig& config, const std::string& id,
                               const looks::MapEditorLook& look) {
    auto lock =
        glyph(row.is_secret ? icons::kLockFill : icons::kUnlock, kTrashSize)
            .color(row.is_secret ? look.theme.text : look.theme.text.scale_alpha(kPlainLockAlpha));
    // The press asks for the opposite of what the row shows now. `config.secret_toggled` must be
    // set, as calling an empty `std::function` throws; `property_row` checks this first.
    return with_tooltip(element::button<Message>(std::move(lock))
                            .id(id + "-secret")
                            .style(look.styles.toolbar)
                            .on_press(config.secret_toggled(index, !row.is_secret)),
                        row.is_secret ? "Unmark secret" : "Mark secret", look);
}

// The index identifies the row in its ids and in its messages, so it must be the row's position in
// the list the update works on. Row 0 of the room's list gets the value field
// "map-editor-inspector-property-0-value". The name is plain text: a property can be given another
// value or removed here, but not renamed.
InspectorElement property_row(const PropertyRow& row, std::size_t index,
                              const PropertyEditorConfig& config,
                              const looks::MapEditorLook& look) {
    const std::string id = config.id_prefix + "-" + std::to_string(index);
    auto line =
        element::row<Message>({inspector_text(row.name, kPropertySize)
                                   .width(element::Length::fill_portion(kNameWidth)),
                               field_input(
                                   id + "-value", "value", row.value,
                                   [index, changed = config.value_changed](std::string text) {
                                       // Calls the copy of `value_changed` held by the handler, as
                                       // `config` is a reference and may be gone when the user
                                       // types.
                                       return changed(index, std::move(text));
                                   },
                                   kPropertySize, look)
                                   .width(element::Length::fill_portion(kValueWidth))})
            .spacing(tarvex_theme::look::kTightSpacing)
            .align_y(element::Alignment::Center);
    // An unset callback means the list shows no locks; the trash button then follows the value
    // directly.
    if (config.secret_toggled) line.push(secret_toggle(row, index, config, id, look));
    line.push(trash_icon_button(config.remove(index), id + "-remove", look));
    return line;
}

// Sends the family's message naming the field, with the text typed.
template <typename Changed, typename Field> std::function<Message(std::string)> sends(Field field) {
    // `Changed` is built as an aggregate, so its first member must be the field and its second the
    // text. The callers name `Changed` and let `Field` be deduced.
    return [field](std::string text) { return inspect(Changed{field, std::move(text)}); };
}

} // namespace

// Everything that depends on the list is settled here, so the view never asks which list it draws.
// `add` is a finished message, while the other entries are functions because they need a row or a
// text known only at the event. `locks` decides whether `secret_toggled` is set at all.
PropertyEditorConfig property_editor_config(PropertyList list, SecretLocks locks) {
    const PropertyDrafts drafts = property_drafts(list);
    PropertyEditorConfig config{
        .id_prefix = list == PropertyList::Room ? "map-editor-inspector-property"
                                                : "map-editor-inspector-area-property",
        .add = inspect(im::AddProperty{list}),
        .value_changed =
            [list](std::size_t row, std::string text) {
                return inspect(im::PropertyValueChanged{list, row, std::move(text)});
            },
        .remove =
            [list](std::size_t row) {
                return inspect(im::RemoveProperty{list, row});
            },
        .new_name_changed = text_changes(drafts.name),
        .new_value_changed = text_changes(drafts.value)};
    // Leaves `secret_toggled` empty, which `property_row` takes as the sign to draw no lock.
    if (locks == SecretLocks::Hidden) return config;
    // Value changes and removals carry the list inside one message type; secret flags have a
    // separate message for rooms and for areas, hence the switch.
    config.secret_toggled = [list](std::size_t row, bool secret) -> Message {
        switch (list) {
        case PropertyList::Room:
            return inspect(im::SetPropertySecret{row, secret});
        case PropertyList::Area:
            return inspect(im::SetAreaPropertySecret{row, secret});
        }
        return inspect(im::SetPropertySecret{row, secret});
    };
    return config;
}

// The overloads differ in the message type they send, so the type of the field picks the right
// message and a label's field cannot end up in a room's message.
std::function<Message(std::string)> text_changes(RoomField field) {
    return sends<im::RoomFieldChanged>(field);
}

std::function<Message(std::string)> text_changes(LabelField field) {
    return sends<im::LabelFieldChanged>(field);
}

std::function<Message(std::string)> text_changes(ShapeField field) {
    return sends<im::ShapeFieldChanged>(field);
}

std::function<Message(std::string)> text_changes(DraftField field) {
    return sends<im::DraftFieldChanged>(field);
}

// Does not use `sends`, since an exit's message needs the row as well as the field and the text.
std::function<Message(std::string)> text_changes(std::size_t row, ExitField field) {
    return [row, field](std::string text) {
        return inspect(im::ExitFieldChanged{row, field, std::move(text)});
    };
}

// Sets the line height relative to the size, so text of different sizes keeps the same
// proportions: size 14 gives lines of 14 * 1.3 = 18.2.
element::Text inspector_text(std::string content, double size) {
    return element::text(std::move(content))
        .size(size)
        .line_height(element::LineHeight::relative(kLineHeight));
}

element::Text caption(std::string content, const looks::MapEditorLook& look) {
    return inspector_text(std::move(content), kCaptionSize).color(look.muted);
}

// The code point has its meaning only in the icon font, so the family is set here; in a text font
// it would show as another character or an empty box.
element::Text glyph(char32_t code_point, double size) {
    return element::text(icons::icon_text(code_point))
        .size(size)
        .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
        .line_height(element::LineHeight::relative(kLineHeight));
}

// Returns the text input itself rather than a general element, so callers can still add a width or
// a submit message.
element::TextInput<Message> field_input(std::string id, std::string placeholder, std::string value,
                                        std::function<Message(std::string)> changed, double size,
                                        const looks::MapEditorLook& look) {
    return element::text_input<Message>(std::move(placeholder), std::move(value))
        .id(std::move(id))
        .size(size)
        .style(look.styles.text_input)
        .on_input(std::move(changed));
}

// An invalid text stays in the input, with the note below it; the caller decides the validity,
// nothing is parsed here.
InspectorElement labelled_field(std::string caption_text, InspectorElement input, Validity validity,
                                const looks::MapEditorLook& look) {
    constexpr double kSpacing = 2;
    auto field =
        element::column<Message>({caption(std::move(caption_text), look), std::move(input)})
            .spacing(kSpacing);
    switch (validity) {
    case Validity::Valid:
        break;
    case Validity::Invalid:
        field.push(inspector_text("invalid value", kCaptionSize).color(look.theme.danger));
        break;
    }
    return field;
}

// The lock is added for a secret item alone; a public one has no icon, not an open lock as in the
// property rows.
InspectorElement inspector_heading_view(std::string text, Secrecy secrecy,
                                        const looks::MapEditorLook& look) {
    constexpr double kSpacing = 6;
    auto heading = element::row<Message>({inspector_text(std::move(text), kHeadingSize)})
                       .spacing(kSpacing)
                       .align_y(element::Alignment::Center);
    switch (secrecy) {
    case Secrecy::Public:
        break;
    case Secrecy::Secret:
        heading.push(glyph(icons::kLockFill, kLockSize).color(look.muted));
        break;
    }
    return heading;
}

// GCC 12 takes the optional background moved into the button for unset (its bug 80635).
TARVEX_BOGUS_UNINITIALIZED_BEGIN
InspectorElement color_swatch_button(const InspectorState& form, std::string_view color_text,
                                     const ColorTarget& target, std::string id,
                                     const looks::MapEditorLook& look) {
    const std::optional<element::Color> color = swatch_color(form, color_text, target);
    element::ContainerStyle box_style{.border = {.color = look.theme.border, .width = 1}};
    InspectorElement inside;
    // Without a colour the box keeps its border but gets no fill, and a faint slashed circle marks
    // it as unset. Text that cannot be read as a colour looks the same as no text.
    if (color) {
        box_style.background = *color;
    } else {
        inside = glyph(icons::kSlashCircle, kSwatchGlyphSize)
                     .color(look.theme.text.scale_alpha(kSlashAlpha));
    }
    auto box = element::container<Message>(std::move(inside))
                   .width(element::Length::fixed(kSwatchSide))
                   .height(element::Length::fixed(kSwatchSide))
                   .align_x(element::Alignment::Center)
                   .align_y(element::Alignment::Center)
                   .style(box_style);
    // The message carries the target, which is also what `picker_under` compares, so the picker
    // opens under the swatch that was pressed.
    return element::button<Message>(std::move(box))
        .id(std::move(id))
        .padding(kSwatchPadding)
        .style(look.styles.toolbar)
        .on_press(inspect(im::ToggleColorPicker{target}));
}
TARVEX_BOGUS_UNINITIALIZED_END

InspectorElement picker_under(const InspectorState& form, const ColorTarget& target) {
    // Gives an empty element unless the open picker belongs to this target. A view can therefore
    // call it beneath each of its swatches, and the picker shows under the matching one.
    if (!form.picker || form.picker->target != target) return {};
    // The picker speaks in its own edits; `map` wraps them as inspector messages. They carry no
    // target, so the picker in the form has to tell which colour is being edited.
    return widgets::color_picker::color_picker_view(form.picker->hsv)
        .map([](widgets::color_picker::ColorPickerEdit edit) {
            return inspect(im::ColorPickerChanged{edit});
        });
}

InspectorElement secret_checkbox(std::string label, bool checked, std::string id,
                                 std::function<Message(bool)> toggled, double text_size,
                                 const looks::MapEditorLook& look) {
    // Draws the state it is given and keeps none: the box changes once the caller passes another
    // `checked`.
    return element::checkbox<Message>(std::move(label), checked)
        .id(std::move(id))
        .text_size(text_size)
        .box_size(kBoxSize)
        .spacing(tarvex_theme::look::kControlSpacing)
        .style(look.styles.checkbox)
        .on_toggle(std::move(toggled));
}

InspectorElement inspector_secret_note_view(const InspectorState& form,
                                            const looks::MapEditorLook& look) {
    // An error takes precedence: if a status is set as well, it is not shown until the error is
    // cleared.
    if (form.secret_error) {
        return inspector_text(*form.secret_error, kNoteSize).color(look.theme.danger);
    }
    if (form.secret_status) {
        return inspector_text(*form.secret_status, kNoteSize)
            .color(look.theme.text.scale_alpha(kNoteAlpha));
    }
    return {};
}

// Takes a finished message, so the caller has to bind the row before calling, as `property_row`
// does with `config.remove(index)`.
InspectorElement trash_icon_button(Message press, std::string id,
                                   const looks::MapEditorLook& look) {
    return element::button<Message>(glyph(icons::kTrash3, kTrashSize))
        .id(std::move(id))
        .style(look.styles.toolbar)
        .on_press(std::move(press));
}

// Draws the existing rows in the order given, then one row for a new property. `new_name` and
// `new_value` are the drafts as the form holds them. With no properties the caption and the row
// for a new one remain, so a first property can be added.
InspectorElement properties_editor_view(const std::vector<PropertyRow>& properties,
                                        const std::string& new_name, const std::string& new_value,
                                        const PropertyEditorConfig& config,
                                        const looks::MapEditorLook& look) {
    auto editor = element::column<Message>({caption("Properties", look)})
                      .spacing(tarvex_theme::look::kTightSpacing);
    for (std::size_t index = 0; index < properties.size(); ++index) {
        editor.push(property_row(properties[index], index, config, look));
    }
    // Enter in the value field and the Add button send the same message; Enter in the name field
    // sends none. The message holds no text, so the drafts must already be in the form through the
    // two change handlers.
    editor.push(
        element::row<Message>({field_input(config.id_prefix + "-new-name", "name", new_name,
                                           config.new_name_changed, kPropertySize, look)
                                   .width(element::Length::fill_portion(kNameWidth)),
                               field_input(config.id_prefix + "-new-value", "value", new_value,
                                           config.new_value_changed, kPropertySize, look)
                                   .on_submit(config.add)
                                   .width(element::Length::fill_portion(kValueWidth)),
                               element::button<Message>(inspector_text("Add", kPropertySize))
                                   .id(config.id_prefix + "-add")
                                   .style(look.styles.secondary)
                                   .on_press(config.add)})
            .spacing(tarvex_theme::look::kTightSpacing)
            .align_y(element::Alignment::Center));
    return editor;
}

// `texts` is indexed by the enumerator's value, so the order of `GeometryField` must match the
// order in which the caller fills the texts, and each value must lie inside it.
InspectorElement
geometry_fields_view(const GeometryTexts& texts, std::string id_prefix,
                     const std::function<Message(GeometryField, std::string)>& changed,
                     const looks::MapEditorLook& look) {
    struct Field {
        GeometryField field;
        const char* label;
        const char* id;
    };
    constexpr std::array<Field, 4> kFields{{{GeometryField::X, "X", "x"},
                                            {GeometryField::Y, "Y", "y"},
                                            {GeometryField::Width, "Width", "width"},
                                            {GeometryField::Height, "Height", "height"}}};
    const auto numeric = [&](const Field& field) -> InspectorElement {
        const std::string& text = texts[static_cast<std::size_t>(field.field)];
        // The handler copies `changed` and the enumerator rather than the `Field` reference,
        // because `kFields` is local and gone once the view is returned.
        auto input = field_input(
            id_prefix + "-" + field.id, "0", text,
            [changed, which = field.field](std::string typed) {
                return changed(which, std::move(typed));
            },
            kFieldSize, look);
        // Worked out from the text at each draw. It asks just for a number and checks no range, so
        // a negative width would not be marked here.
        const Validity validity = parse_number(text) ? Validity::Valid : Validity::Invalid;
        return element::container<Message>(
                   labelled_field(field.label, std::move(input), validity, look))
            .width(element::Length::fill_portion(1));
    };
    const double spacing = tarvex_theme::look::kControlSpacing;
    // X and Y share the first row, width and height the second. Equal fill portions split each row
    // in half, and the gap between the rows is 2 wider than the gap within them.
    return element::column<Message>(
               {element::row<Message>({numeric(kFields[0]), numeric(kFields[1])}).spacing(spacing),
                element::row<Message>({numeric(kFields[2]), numeric(kFields[3])}).spacing(spacing)})
        .spacing(tarvex_theme::look::kControlSpacing + 2);
}

} // namespace tarvex_ui::windows::map_editor::inspector
