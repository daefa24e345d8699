#pragma once

#include "map/label.hpp"
#include "map/map_enums.hpp"
#include "map/shape.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_ui::windows::map_editor::selection {

namespace map = tarvex_cloud::map;

/// A label as a copy keeps it: every field but its id. The secret mark is kept, so that
/// pasting a secret label does not make it public.
struct LabelCopy {
    std::string text;
    std::string color{};
    std::string background_color{};
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::int32_t font_size = 0;
    std::int32_t font_weight = 0;
    map::LabelHorizontalAlign horizontal_alignment = map::LabelHorizontalAlign::Left;
    map::LabelVerticalAlign vertical_alignment = map::LabelVerticalAlign::Top;
    bool is_secret = false;

    friend bool operator==(const LabelCopy&, const LabelCopy&) = default;
};

/// A shape as a copy keeps it: every field but its id, an absent colour as the empty text,
/// the secret mark kept.
struct ShapeCopy {
    std::string background_color;
    std::string stroke_color;
    std::optional<float> stroke_width;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float border_radius = 0;
    map::ShapeType shape_type = map::ShapeType::Rectangle;
    bool is_secret = false;

    friend bool operator==(const ShapeCopy&, const ShapeCopy&) = default;
};

[[nodiscard]] LabelCopy label_copy(const map::Label& label);
[[nodiscard]] ShapeCopy shape_copy(const map::Shape& shape);

} // namespace tarvex_ui::windows::map_editor::selection
