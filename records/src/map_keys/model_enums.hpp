#pragma once

#include "error/error.hpp"
#include "json/enum_text.hpp"
#include "json/value.hpp"

#include <string_view>

// The map enumerations that cross the scripting API, and the script-value form every
// enumeration named by text shares. Scripts hand values to the native side as a neutral value
// tree (a `json::Value` whose numbers keep their integer or float category); the script engine
// turns that tree into script values and back.

namespace tarvex_records::map_keys {

namespace json = tarvex_platform::json;

/// An exit direction.
enum class Direction {
    North,
    East,
    South,
    West,
    Up,
    Down,
    Northeast,
    Northwest,
    Southeast,
    Southwest,
    In,
    Out,
    Special,
    Other,
};

/// How an exit is drawn.
enum class ExitStyle { Normal, Dashed, Dotted, Meandering, Stub };

/// A map shape's kind; scripts know it as `ShapeKind`.
enum class ShapeType { Rectangle, RoundedRectangle };

enum class LabelHorizontalAlign { Left, Center, Right };

enum class LabelVerticalAlign { Top, Center, Bottom };

constexpr auto json_variants(json::Tag<Direction>) {
    return json::variants<Direction>({
        {Direction::North, "North"},
        {Direction::East, "East"},
        {Direction::South, "South"},
        {Direction::West, "West"},
        {Direction::Up, "Up"},
        {Direction::Down, "Down"},
        {Direction::Northeast, "Northeast"},
        {Direction::Northwest, "Northwest"},
        {Direction::Southeast, "Southeast"},
        {Direction::Southwest, "Southwest"},
        {Direction::In, "In"},
        {Direction::Out, "Out"},
        {Direction::Special, "Special"},
        {Direction::Other, "Other"},
    });
}

constexpr auto json_variants(json::Tag<ExitStyle>) {
    return json::variants<ExitStyle>({
        {ExitStyle::Normal, "Normal"},
        {ExitStyle::Dashed, "Dashed"},
        {ExitStyle::Dotted, "Dotted"},
        {ExitStyle::Meandering, "Meandering"},
        {ExitStyle::Stub, "Stub"},
    });
}

constexpr auto json_variants(json::Tag<ShapeType>) {
    return json::variants<ShapeType>({
        {ShapeType::Rectangle, "Rectangle"},
        {ShapeType::RoundedRectangle, "RoundedRectangle"},
    });
}

constexpr auto json_variants(json::Tag<LabelHorizontalAlign>) {
    return json::variants<LabelHorizontalAlign>({
        {LabelHorizontalAlign::Left, "Left"},
        {LabelHorizontalAlign::Center, "Center"},
        {LabelHorizontalAlign::Right, "Right"},
    });
}

constexpr auto json_variants(json::Tag<LabelVerticalAlign>) {
    return json::variants<LabelVerticalAlign>({
        {LabelVerticalAlign::Top, "Top"},
        {LabelVerticalAlign::Center, "Center"},
        {LabelVerticalAlign::Bottom, "Bottom"},
    });
}

/// The variant's name as a script string.
template <json::DescribedEnum E> [[nodiscard]] json::Value enum_to_script_form(E value) {
    return json::Value(json::variant_name(value));
}

/// Reads a variant from a script value: a string holding its name, or an object with exactly
/// one own key, the name (whatever value it holds). Names are compared exactly. Fails with
/// "invalid type: <found>, expected string or map" for other values, with "invalid value: map,
/// expected map with a single key", or with the unknown-variant error listing the names.
template <json::DescribedEnum E>
[[nodiscard]] tarvex_platform::Result<E> enum_from_script_form(const json::Value& value) {
    using tarvex_platform::Error;
    if (const std::string* name = value.as_string()) return json::variant_from_name<E>(*name);
    const json::Object* members = value.as_object();
    if (members == nullptr) {
        return std::unexpected(
            Error(json::invalid_type_message(json::found_in(value), "string or map")));
    }
    if (members->size() != 1) {
        return std::unexpected(
            Error(json::invalid_value_message(json::Found::map(), "map with a single key")));
    }
    return json::variant_from_name<E>(members->begin()->name);
}

} // namespace tarvex_records::map_keys
