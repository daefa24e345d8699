#include "windows/map_editor/selection/item_copies.hpp"

namespace tarvex_ui::windows::map_editor::selection {

LabelCopy label_copy(const map::Label& label) {
    return {.text = label.text,
            .color = label.color,
            .background_color = label.background_color,
            .level = label.level,
            .x = label.x,
            .y = label.y,
            .width = label.width,
            .height = label.height,
            .font_size = label.font_size,
            .font_weight = label.font_weight,
            .horizontal_alignment = label.horizontal_alignment,
            .vertical_alignment = label.vertical_alignment,
            .is_secret = label.is_secret};
}

ShapeCopy shape_copy(const map::Shape& shape) {
    return {.background_color = shape.background_color.value_or(""),
            .stroke_color = shape.stroke_color.value_or(""),
            .stroke_width = shape.stroke_width,
            .level = shape.level,
            .x = shape.x,
            .y = shape.y,
            .width = shape.width,
            .height = shape.height,
            .border_radius = shape.border_radius,
            .shape_type = shape.shape_type,
            .is_secret = shape.is_secret};
}

} // namespace tarvex_ui::windows::map_editor::selection
