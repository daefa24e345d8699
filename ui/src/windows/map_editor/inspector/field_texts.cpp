#include "windows/map_editor/inspector/field_texts.hpp"

#include "text/utf8.hpp"
#include "windows/map_editor/inspector/values.hpp"

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

using FormText = std::string InspectorState::*;
using RowText = std::string ExitRow::*;

FormText member_of(RoomField field) {
    switch (field) {
    case RoomField::Title:
        return &InspectorState::title;
    case RoomField::Level:
        return &InspectorState::level_text;
    case RoomField::X:
        return &InspectorState::x_text;
    case RoomField::Y:
        return &InspectorState::y_text;
    case RoomField::Color:
        return &InspectorState::color_text;
    }
    return &InspectorState::title;
}

FormText member_of(LabelField field) {
    switch (field) {
    case LabelField::Text:
        return &InspectorState::label_text;
    case LabelField::Color:
        return &InspectorState::label_color_text;
    case LabelField::Background:
        return &InspectorState::label_background_text;
    case LabelField::FontSize:
        return &InspectorState::font_size_text;
    case LabelField::FontWeight:
        return &InspectorState::font_weight_text;
    }
    return &InspectorState::label_text;
}

FormText member_of(ShapeField field) {
    switch (field) {
    case ShapeField::Fill:
        return &InspectorState::fill_text;
    case ShapeField::Stroke:
        return &InspectorState::stroke_text;
    case ShapeField::StrokeWidth:
        return &InspectorState::stroke_width_text;
    case ShapeField::CornerRadius:
        return &InspectorState::corner_radius_text;
    }
    return &InspectorState::fill_text;
}

FormText member_of(DraftField field) {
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

RowText member_of(ExitField field) {
    switch (field) {
    case ExitField::Room:
        return &ExitRow::room_number_text;
    case ExitField::Path:
        return &ExitRow::path;
    case ExitField::Command:
        return &ExitRow::command;
    case ExitField::Weight:
        return &ExitRow::weight_text;
    case ExitField::Color:
        return &ExitRow::color_text;
    }
    return &ExitRow::path;
}

bool is_integer(std::string_view text) { return parse_integer(text).has_value(); }

bool is_number(std::string_view text) { return parse_number(text).has_value(); }

bool is_positive_integer(std::string_view text) {
    const auto value = parse_integer(text);
    return value && *value >= 1;
}

bool is_non_negative_number(std::string_view text) {
    const auto value = parse_number(text);
    return value && *value >= 0;
}

} // namespace

std::string& field_text(InspectorState& form, RoomField field) { return form.*member_of(field); }
const std::string& field_text(const InspectorState& form, RoomField field) {
    return form.*member_of(field);
}
std::string& field_text(InspectorState& form, LabelField field) { return form.*member_of(field); }
const std::string& field_text(const InspectorState& form, LabelField field) {
    return form.*member_of(field);
}
std::string& field_text(InspectorState& form, ShapeField field) { return form.*member_of(field); }
const std::string& field_text(const InspectorState& form, ShapeField field) {
    return form.*member_of(field);
}
std::string& field_text(InspectorState& form, DraftField field) { return form.*member_of(field); }
std::string& field_text(ExitRow& row, ExitField field) { return row.*member_of(field); }
const std::string& field_text(const ExitRow& row, ExitField field) { return row.*member_of(field); }

bool field_accepts(RoomField field, std::string_view text) {
    switch (field) {
    case RoomField::Title:
        return true;
    case RoomField::Level:
        return is_integer(text);
    case RoomField::X:
    case RoomField::Y:
        return is_number(text);
    case RoomField::Color:
        return is_color_or_empty(text);
    }
    return false;
}

bool field_accepts(LabelField field, std::string_view text) {
    switch (field) {
    case LabelField::Text:
        return true;
    case LabelField::Color:
        return is_color(text);
    case LabelField::Background:
        return is_color_or_empty(text);
    case LabelField::FontSize:
    case LabelField::FontWeight:
        return is_positive_integer(text);
    }
    return false;
}

bool field_accepts(ShapeField field, std::string_view text) {
    switch (field) {
    case ShapeField::Fill:
    case ShapeField::Stroke:
        return is_color_or_empty(text);
    case ShapeField::StrokeWidth:
    case ShapeField::CornerRadius:
        return is_non_negative_number(text);
    }
    return false;
}

bool field_accepts(ExitField field, std::string_view text) {
    switch (field) {
    case ExitField::Room:
        return tarvex_platform::text::trim_white_space(text).empty() ||
               is_integer(tarvex_platform::text::trim_white_space(text));
    case ExitField::Path:
    case ExitField::Command:
        return true;
    case ExitField::Weight:
        return is_number(text);
    case ExitField::Color:
        return is_color_or_empty(text);
    }
    return false;
}

} // namespace tarvex_ui::windows::map_editor::inspector
