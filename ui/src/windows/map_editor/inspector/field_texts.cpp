/*
 * Ties each form field to the string that holds its text and to the check that text must pass. The
 * `rule_of` overloads return both as one pair, and the public functions use one half each:
 * `field_text` applies the member pointer to a form or exit row, `field_accepts` runs the check.
 * Drafts have a place but no check, so they go through `draft_text` instead. Nothing here changes
 * a form; callers write through the reference they get.
 */
#include "windows/map_editor/inspector/field_texts.hpp"

#include "text/utf8.hpp"
#include "windows/map_editor/inspector/values.hpp"

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

// Accepts the empty text too, so a title or label can be cleared.
bool any_text(std::string_view) { return true; }

bool is_integer(std::string_view text) { return parse_integer(text).has_value(); }

bool is_number(std::string_view text) { return parse_number(text).has_value(); }

// The parse result is tested before it is read. "1" passes, "0" and "-3" parse but fail the bound,
// and text that is no integer fails at the first test.
bool is_positive_integer(std::string_view text) {
    const auto value = parse_integer(text);
    return value && *value >= 1;
}

// Differs from the positive check in allowing zero, so a stroke width or corner radius of "0" is
// valid.
bool is_non_negative_number(std::string_view text) {
    const auto value = parse_number(text);
    return value && *value >= 0;
}

// Blank for no room, else the room's number; spaces around either are the user's slip.
bool is_room_or_blank(std::string_view text) {
    // The check sees the trimmed text, but the stored text keeps its spaces: " 12 " is accepted as
    // 12 and "   " as no room. Code that commits the value has to allow for the same spaces.
    const std::string_view room = tarvex_platform::text::trim_white_space(text);
    return room.empty() || is_integer(room);
}

// Where a field keeps its text, and which texts it commits.
template <typename Holder> struct Rule {
    // A pointer to member, not to a string: it names the place without an object, so one rule
    // serves every form or row, const or not.
    std::string Holder::*text;
    bool (*accepts)(std::string_view);
};
using FormRule = Rule<InspectorState>;

// A new field needs its case here; reading, writing and checking then follow from it.
FormRule rule_of(RoomField field) {
    switch (field) {
    case RoomField::Title:
        return {&InspectorState::title, any_text};
    case RoomField::Level:
        return {&InspectorState::level_text, is_integer};
    case RoomField::X:
        return {&InspectorState::x_text, is_number};
    case RoomField::Y:
        return {&InspectorState::y_text, is_number};
    case RoomField::Color:
        return {&InspectorState::color_text, is_color_or_empty};
    }
    // Reached only by a value outside the enumeration; it keeps the function defined by falling
    // back to the title.
    return {&InspectorState::title, any_text};
}

FormRule rule_of(LabelField field) {
    switch (field) {
    case LabelField::Text:
        return {&InspectorState::label_text, any_text};
    case LabelField::Color:
        // Stricter than the background below: an empty text is not accepted as a label's text
        // colour.
        return {&InspectorState::label_color_text, is_color};
    case LabelField::Background:
        return {&InspectorState::label_background_text, is_color_or_empty};
    case LabelField::FontSize:
        return {&InspectorState::font_size_text, is_positive_integer};
    case LabelField::FontWeight:
        return {&InspectorState::font_weight_text, is_positive_integer};
    }
    return {&InspectorState::label_text, any_text};
}

FormRule rule_of(ShapeField field) {
    switch (field) {
    case ShapeField::Fill:
        return {&InspectorState::fill_text, is_color_or_empty};
    case ShapeField::Stroke:
        return {&InspectorState::stroke_text, is_color_or_empty};
    case ShapeField::StrokeWidth:
        return {&InspectorState::stroke_width_text, is_non_negative_number};
    case ShapeField::CornerRadius:
        return {&InspectorState::corner_radius_text, is_non_negative_number};
    }
    return {&InspectorState::fill_text, is_color_or_empty};
}

// Gives the place alone. There is no `field_accepts` for drafts, so whoever uses a draft has to
// check its text.
std::string InspectorState::*draft_text(DraftField field) {
    switch (field) {
    case DraftField::NewTag:
        return &InspectorState::new_tag;
    case DraftField::NewPropertyName:
        return &InspectorState::new_property_name;
    case DraftField::NewPropertyValue:
        return &InspectorState::new_property_value;
    case DraftField::NewAreaPropertyName:
        return &InspectorState::new_area_property_name;
    case DraftField::NewAreaPropertyValue:
        return &InspectorState::new_area_property_value;
    case DraftField::SelectionColor:
        return &InspectorState::selection_color_text;
    case DraftField::SelectionLevel:
        return &InspectorState::selection_level_text;
    }
    return &InspectorState::new_tag;
}

// Bound to `ExitRow` rather than the form, because the form can hold several exits and the caller
// picks the row.
Rule<ExitRow> rule_of(ExitField field) {
    switch (field) {
    case ExitField::Room:
        return {&ExitRow::room_number_text, is_room_or_blank};
    case ExitField::Path:
        return {&ExitRow::path, any_text};
    case ExitField::Command:
        return {&ExitRow::command, any_text};
    case ExitField::Weight:
        return {&ExitRow::weight_text, is_number};
    case ExitField::Color:
        return {&ExitRow::color_text, is_color_or_empty};
    }
    return {&ExitRow::path, any_text};
}

} // namespace

// The dot binds tighter than `.*`, so `rule_of(field).text` is evaluated first and then applied to
// the form. The reference points into the form and is valid as long as the form is.
std::string& field_text(InspectorState& form, RoomField field) { return form.*rule_of(field).text; }
// The const form makes the result const, so views can read through the same rule without being
// able to write.
const std::string& field_text(const InspectorState& form, RoomField field) {
    return form.*rule_of(field).text;
}
std::string& field_text(InspectorState& form, LabelField field) {
    return form.*rule_of(field).text;
}
const std::string& field_text(const InspectorState& form, LabelField field) {
    return form.*rule_of(field).text;
}
std::string& field_text(InspectorState& form, ShapeField field) {
    return form.*rule_of(field).text;
}
const std::string& field_text(const InspectorState& form, ShapeField field) {
    return form.*rule_of(field).text;
}
std::string& field_text(InspectorState& form, DraftField field) { return form.*draft_text(field); }
std::string& field_text(ExitRow& row, ExitField field) { return row.*rule_of(field).text; }
const std::string& field_text(const ExitRow& row, ExitField field) {
    return row.*rule_of(field).text;
}

// Keeps the room's and the area's drafts apart, so text typed for one list does not show up in the
// other.
PropertyDrafts property_drafts(PropertyList list) {
    switch (list) {
    case PropertyList::Room:
        return {DraftField::NewPropertyName, DraftField::NewPropertyValue};
    case PropertyList::Area:
        return {DraftField::NewAreaPropertyName, DraftField::NewAreaPropertyValue};
    }
    return {DraftField::NewPropertyName, DraftField::NewPropertyValue};
}

// Checks the text passed in, not what the form holds, so a new text can be tested before or after
// it is stored.
bool field_accepts(RoomField field, std::string_view text) { return rule_of(field).accepts(text); }
bool field_accepts(LabelField field, std::string_view text) { return rule_of(field).accepts(text); }
bool field_accepts(ShapeField field, std::string_view text) { return rule_of(field).accepts(text); }
bool field_accepts(ExitField field, std::string_view text) { return rule_of(field).accepts(text); }

} // namespace tarvex_ui::windows::map_editor::inspector
