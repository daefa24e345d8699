#include "widgets/color_picker/color_picker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvex_ui::widgets::color_picker {
namespace {

namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;
using element::Point;
using element::Rectangle;

constexpr float kDegrees = 360.0F;
constexpr float kSectorDegrees = 60.0F;
/// Below a full turn, so the strip never gives 360 (which would read as red again).
constexpr float kHueSpan = 359.99F;
constexpr double kSquareHeight = 140;
constexpr double kStripHeight = 14;
constexpr double kPartSpacing = 6;
constexpr float kMarkerRadius = 5;
constexpr float kMarkerStroke = 1.5F;
constexpr int kHueStops = 7;

float clamp01(float value) { return std::clamp(value, 0.0F, 1.0F); }

Color pure_hue(float hue) { return hsv_to_rgb({.hue = hue, .saturation = 1, .value = 1}); }

Point clamped(Point point, Rectangle bounds) {
    return {std::clamp(point.x, 0.0F, bounds.width), std::clamp(point.y, 0.0F, bounds.height)};
}

ColorPickerEdit edit_at(PickerPart part, Point point, Rectangle bounds, bool final) {
    const float x = clamp01(point.x / bounds.width);
    switch (part) {
    case PickerPart::SaturationValue:
        return {.part = part,
                .final = final,
                .first = x,
                .second = 1 - clamp01(point.y / bounds.height)};
    case PickerPart::Hue:
        return {.part = part, .final = final, .first = x * kHueSpan, .second = 0};
    }
    return {};
}

canvas::Action<ColorPickerEdit> emit(ColorPickerEdit edit) {
    return {.message = edit, .redraw = true, .capture = true};
}

void draw_marker(canvas::Frame& frame, Point center, Color fill) {
    const canvas::Path circle = canvas::Path::circle(center, kMarkerRadius);
    frame.fill(circle, fill);
    frame.stroke(circle, canvas::Stroke{.paint = Color::white(), .width = kMarkerStroke});
}

} // namespace

HsvColor rgb_to_hsv(Color color) {
    const float max = std::max({color.r, color.g, color.b});
    const float min = std::min({color.r, color.g, color.b});
    const float delta = max - min;
    float hue = 0;
    if (delta != 0) {
        if (max == color.r) {
            float sector = std::fmod((color.g - color.b) / delta, 6.0F);
            if (sector < 0) sector += 6;
            hue = kSectorDegrees * sector;
        } else if (max == color.g) {
            hue = kSectorDegrees * ((color.b - color.r) / delta + 2);
        } else {
            hue = kSectorDegrees * ((color.r - color.g) / delta + 4);
        }
    }
    return {.hue = hue, .saturation = max == 0 ? 0 : delta / max, .value = max};
}

Color hsv_to_rgb(HsvColor color) {
    float hue = std::fmod(color.hue, kDegrees);
    if (hue < 0) hue += kDegrees;
    const float sector = hue / kSectorDegrees;
    const float chroma = color.value * color.saturation;
    const float x = chroma * (1 - std::fabs(std::fmod(sector, 2.0F) - 1));
    const float m = color.value - chroma;
    std::array<float, 3> rgb{};
    if (sector < 1) {
        rgb = {chroma, x, 0};
    } else if (sector < 2) {
        rgb = {x, chroma, 0};
    } else if (sector < 3) {
        rgb = {0, chroma, x};
    } else if (sector < 4) {
        rgb = {0, x, chroma};
    } else if (sector < 5) {
        rgb = {x, 0, chroma};
    } else {
        rgb = {chroma, 0, x};
    }
    return Color{.r = rgb[0] + m, .g = rgb[1] + m, .b = rgb[2] + m, .a = 1};
}

std::string rgb_to_hex(Color color) {
    auto channel = [](float value) {
        constexpr float kMax = 255;
        return static_cast<unsigned>(std::clamp(std::round(value * kMax), 0.0F, kMax));
    };
    return fmt::format("#{:02x}{:02x}{:02x}", channel(color.r), channel(color.g), channel(color.b));
}

std::optional<Color> color_picker_apply_hsv(HsvColor& color, ColorPickerEdit edit) {
    switch (edit.part) {
    case PickerPart::Hue:
        color.hue = edit.first;
        break;
    case PickerPart::SaturationValue:
        color.saturation = edit.first;
        color.value = edit.second;
        break;
    }
    if (!edit.final) return std::nullopt;
    return hsv_to_rgb(color);
}

canvas::Action<ColorPickerEdit> picker_pointer_event(PickerDrag& drag, PickerPart part,
                                                     const canvas::Event& event, Rectangle bounds,
                                                     std::optional<Point> cursor) {
    const Rectangle local{0, 0, bounds.width, bounds.height};
    if (const auto* pressed = std::get_if<canvas::ButtonPressed>(&event)) {
        if (pressed->button != canvas::MouseButton::Left || !cursor || !local.contains(*cursor)) {
            return {};
        }
        drag = {.dragging = true, .last = *cursor};
        return emit(edit_at(part, *cursor, bounds, false));
    }
    if (std::holds_alternative<canvas::CursorMoved>(event)) {
        if (!drag.dragging || !cursor) return {};
        drag.last = clamped(*cursor, bounds);
        return emit(edit_at(part, *drag.last, bounds, false));
    }
    if (const auto* released = std::get_if<canvas::ButtonReleased>(&event)) {
        if (released->button != canvas::MouseButton::Left || !drag.dragging) return {};
        const Point centre{bounds.width / 2, bounds.height / 2};
        const Point at = cursor ? clamped(*cursor, bounds) : drag.last.value_or(centre);
        drag = {};
        return emit(edit_at(part, at, bounds, true));
    }
    return {};
}

void draw_picker_part(PickerPart part, HsvColor color, canvas::Frame& frame, Rectangle bounds) {
    if (bounds.width < 1 || bounds.height < 1) return;
    const canvas::Path area = canvas::Path::rectangle({0, 0, bounds.width, bounds.height});
    const Point left{0, 0};
    const Point right{bounds.width, 0};
    switch (part) {
    case PickerPart::SaturationValue: {
        frame.fill(area,
                   canvas::Gradient{.start = left,
                                    .end = right,
                                    .stops = {{0, Color::white()}, {1, pure_hue(color.hue)}}});
        frame.fill(area,
                   canvas::Gradient{.start = left,
                                    .end = {0, bounds.height},
                                    .stops = {{0, Color{0, 0, 0, 0}}, {1, Color{0, 0, 0, 1}}}});
        draw_marker(frame, {color.saturation * bounds.width, (1 - color.value) * bounds.height},
                    hsv_to_rgb(color));
        return;
    }
    case PickerPart::Hue: {
        std::vector<element::GradientStop> stops;
        for (int index = 0; index < kHueStops; ++index) {
            const float position = static_cast<float>(index) / (kHueStops - 1);
            stops.push_back({position, pure_hue(position * kHueSpan)});
        }
        frame.fill(area, canvas::Gradient{.start = left, .end = right, .stops = std::move(stops)});
        draw_marker(frame, {color.hue / kDegrees * bounds.width, bounds.height / 2},
                    pure_hue(color.hue));
        return;
    }
    }
}

element::Element<ColorPickerEdit> color_picker_view(HsvColor color) {
    auto part = [color](PickerPart which, double height) {
        canvas::Program<ColorPickerEdit, PickerDrag> program;
        program.draw = [which, color](const PickerDrag&, canvas::Frame& frame, Rectangle bounds,
                                      std::optional<Point>) {
            draw_picker_part(which, color, frame, bounds);
        };
        program.update = [which](PickerDrag& drag, const canvas::Event& event, Rectangle bounds,
                                 std::optional<Point> cursor) {
            return picker_pointer_event(drag, which, event, bounds, cursor);
        };
        program.cursor = [](const PickerDrag&, Rectangle bounds, std::optional<Point> cursor) {
            const bool over =
                cursor && Rectangle{0, 0, bounds.width, bounds.height}.contains(*cursor);
            return over ? canvas::Cursor::Crosshair : canvas::Cursor::Default;
        };
        return element::Element<ColorPickerEdit>(
            canvas::canvas(std::move(program)).width(element::fill).height(element::fixed(height)));
    };
    return element::column<ColorPickerEdit>({part(PickerPart::SaturationValue, kSquareHeight),
                                             part(PickerPart::Hue, kStripHeight)})
        .spacing(kPartSpacing);
}

} // namespace tarvex_ui::widgets::color_picker
