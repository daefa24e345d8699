#pragma once

#include "canvas/program.hpp"
#include "element/color.hpp"
#include "element/element.hpp"
#include "element/geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_ui::widgets::color_picker {

using tarvex_toolkit::element::Color;

/// A colour as hue in degrees, saturation and value 0..1. Kept by the picker's owner.
struct HsvColor {
    float hue = 0;
    float saturation = 0;
    float value = 0;
    bool operator==(const HsvColor&) const = default;
};

/// Which part of the picker an edit comes from.
enum class PickerPart : std::uint8_t { SaturationValue, Hue };

/// The picker's message: the new saturation and value (square) or hue (strip); `final` for the
/// edit made when the button is released.
struct ColorPickerEdit {
    PickerPart part = PickerPart::SaturationValue;
    bool final = false;
    float first = 0;  ///< hue in degrees, or saturation
    float second = 0; ///< value; unused for a hue edit
    bool operator==(const ColorPickerEdit&) const = default;
};

/// Alpha is ignored. A grey has hue 0 and saturation 0.
[[nodiscard]] HsvColor rgb_to_hsv(Color color);
/// Opaque; any hue is taken modulo 360.
[[nodiscard]] Color hsv_to_rgb(HsvColor color);
/// "#rrggbb", lower case, each channel rounded (halves away from zero) and clamped.
[[nodiscard]] std::string rgb_to_hex(Color color);

/// Applies `edit` to the owner's colour; the colour after the edit when the edit is final.
[[nodiscard]] std::optional<Color> color_picker_apply_hsv(HsvColor& color, ColorPickerEdit edit);

/// What a part remembers between pointer events.
struct PickerDrag {
    bool dragging = false;
    /// The last pointer position seen while dragging, clamped into the part: a release
    /// outside the window ends the drag there.
    std::optional<tarvex_toolkit::element::Point> last{};
};

/// One pointer event on a part of size `bounds` with the pointer at `cursor` (none when it
/// is outside the window).
[[nodiscard]] tarvex_toolkit::canvas::Action<ColorPickerEdit>
picker_pointer_event(PickerDrag& drag, PickerPart part, const tarvex_toolkit::canvas::Event& event,
                     tarvex_toolkit::element::Rectangle bounds,
                     std::optional<tarvex_toolkit::element::Point> cursor);

/// Draws a part for `color` into `frame`.
void draw_picker_part(PickerPart part, HsvColor color, tarvex_toolkit::canvas::Frame& frame,
                      tarvex_toolkit::element::Rectangle bounds);

/// The saturation-value square over the hue strip.
[[nodiscard]] tarvex_toolkit::element::Element<ColorPickerEdit> color_picker_view(HsvColor color);

} // namespace tarvex_ui::widgets::color_picker
