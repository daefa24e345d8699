#pragma once

#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_cloud::map {

/// A rectangle, square or rounded, on one level of an area. Its colours are truly optional:
/// none is distinct from the empty text. Floats are finite in every record that is written.
struct Shape {
    Uuid id;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    /// CSS colour texts; none, or one that does not parse, means no fill or no outline.
    std::optional<std::string> background_color{};
    std::optional<std::string> stroke_color{};
    ShapeType shape_type = ShapeType::Rectangle;
    /// Used by a `RoundedRectangle` only.
    float border_radius = 0;
    /// An outline is drawn only when this is above 0 and `stroke_color` holds a colour.
    float stroke_width = 0;
    bool is_secret = false;

    friend bool operator==(const Shape&, const Shape&) = default;
};

// The colours keep their places in the array form: they may be null there but not left out.
constexpr auto json_fields(json::Tag<Shape>) {
    return json::record("Shape", map_field("id", &Shape::id), map_field("level", &Shape::level),
                        map_field("x", &Shape::x), map_field("y", &Shape::y),
                        map_field("width", &Shape::width), map_field("height", &Shape::height),
                        map_field("background_color", &Shape::background_color),
                        map_field("stroke_color", &Shape::stroke_color),
                        map_field("shape_type", &Shape::shape_type),
                        map_field("border_radius", &Shape::border_radius),
                        map_field("stroke_width", &Shape::stroke_width),
                        map_field("is_secret", &Shape::is_secret).or_default());
}

} // namespace tarvex_cloud::map
