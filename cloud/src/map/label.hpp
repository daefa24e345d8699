#pragma once

#include "map/map_enums.hpp"
#include "map/map_json.hpp"

#include <cstdint>
#include <string>

namespace tarvex_cloud::map {

/// A piece of text set in a box on one level of an area. The three texts are never absent: a
/// label without a background holds the empty text. Floats are finite in every record that is
/// written.
struct Label {
    Uuid id{};
    std::int32_t level = 0;
    /// The box's left edge.
    float x = 0;
    /// The box's top edge.
    float y = 0;
    float width = 0;
    float height = 0;
    LabelHorizontalAlign horizontal_alignment = LabelHorizontalAlign::Left;
    LabelVerticalAlign vertical_alignment = LabelVerticalAlign::Top;
    std::string text{};
    /// CSS colour texts; one that does not parse leaves the default (no background).
    std::string color{};
    std::string background_color{};
    /// In pixels.
    std::int32_t font_size = 0;
    /// 100 (thinnest) to 900 (heaviest); 400 is normal.
    std::int32_t font_weight = 0;
    bool is_secret = false;

    friend bool operator==(const Label&, const Label&) = default;
};

constexpr auto json_fields(json::Tag<Label>) {
    return json::record("Label", map_field("id", &Label::id), map_field("level", &Label::level),
                        map_field("x", &Label::x), map_field("y", &Label::y),
                        map_field("width", &Label::width), map_field("height", &Label::height),
                        map_field("horizontal_alignment", &Label::horizontal_alignment),
                        map_field("vertical_alignment", &Label::vertical_alignment),
                        map_field("text", &Label::text), map_field("color", &Label::color),
                        map_field("background_color", &Label::background_color),
                        map_field("font_size", &Label::font_size),
                        map_field("font_weight", &Label::font_weight),
                        map_field("is_secret", &Label::is_secret).or_default());
}

} // namespace tarvex_cloud::map
