/*
 * Holds the parts of the style types that need code: cleaning numbers, fading backgrounds and
 * picking a look for a status. Numbers are cleaned as they go in through add_stop, Radius::all and
 * the LineHeight factories, so a field set directly skips that step. The look methods return
 * references into the style they are called on, so the style must outlive the result.
 */
#include "element/style.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::element {

LinearGradient& LinearGradient::add_stop(double offset, Color color) {
    // A ninth stop is dropped without a sign; the chain goes on with the first eight.
    if (stops.size() >= kMaxStops) return *this;
    // NaN is tested first because its comparisons are false, so std::clamp can't bring it into
    // range. An offset of 1.5 becomes 1. Stops stay in call order, not sorted by offset.
    const double within = std::isnan(offset) ? 0.0 : std::clamp(offset, 0.0, 1.0);
    stops.push_back({.offset = static_cast<float>(within), .color = color});
    return *this;
}

Background scale_alpha(const Background& background, double factor) {
    if (const auto* color = std::get_if<Color>(&background)) return color->scale_alpha(factor);
    // A copy, so the caller's gradient keeps its colours; angle and offsets carry over.
    LinearGradient gradient = std::get<LinearGradient>(background);
    for (GradientStop& stop : gradient.stops) {
        stop.color = stop.color.scale_alpha(factor);
    }
    return gradient;
}

Radius Radius::all(double pixels) {
    const float radius = sanitize_pixels(pixels);
    return {radius, radius, radius, radius};
}

LineHeight LineHeight::relative(double factor) {
    return {.kind = Kind::Relative, .value = sanitize_pixels(factor, kDefaultRelative)};
}

LineHeight LineHeight::absolute(double pixels) {
    return {.kind = Kind::Absolute, .value = sanitize_pixels(pixels)};
}

float LineHeight::to_pixels(float size) const {
    switch (kind) {
    case Kind::Relative:
        return value * size;
    case Kind::Absolute:
        return value;
    }
    return size;
}

const ButtonLook& ButtonStyle::look(ButtonStatus status) const {
    switch (status) {
    case ButtonStatus::Active:
        return active;
    case ButtonStatus::Hovered:
        return hovered;
    case ButtonStatus::Pressed:
        return pressed;
    case ButtonStatus::Disabled:
        return disabled;
    }
    return active;
}

const TextInputLook& TextInputStyle::look(InputStatus status) const {
    switch (status) {
    case InputStatus::Active:
        return active;
    case InputStatus::Hovered:
        return hovered;
    case InputStatus::Focused:
        return focused;
    case InputStatus::Disabled:
        return disabled;
    }
    return active;
}

const CheckboxLook& CheckboxLooks::look(ToggleStatus status) const {
    switch (status) {
    case ToggleStatus::Idle:
        return idle;
    case ToggleStatus::Hovered:
        return hovered;
    case ToggleStatus::Disabled:
        return disabled;
    }
    return idle;
}

const CheckboxLook& CheckboxStyle::look(bool is_checked, ToggleStatus status) const {
    // The checked state picks a set, then the status picks within it: a ticked box under the
    // pointer gets checked.hovered.
    return (is_checked ? checked : unchecked).look(status);
}

const SliderLook& SliderStyle::look(SliderStatus status) const {
    switch (status) {
    case SliderStatus::Idle:
        return idle;
    case SliderStatus::Hovered:
        return hovered;
    case SliderStatus::Dragged:
        return dragged;
    }
    return idle;
}

const PickListLook& PickListStyle::look(PickListStatus status) const {
    switch (status) {
    case PickListStatus::Idle:
        return idle;
    case PickListStatus::Hovered:
        return hovered;
    case PickListStatus::Open:
        return open;
    }
    return idle;
}

// Covers the bars only; the container style does not vary with the status.
const ScrollbarLook& ScrollableStyle::look(ScrollbarStatus status) const {
    switch (status) {
    case ScrollbarStatus::Idle:
        return idle;
    case ScrollbarStatus::Hovered:
        return hovered;
    case ScrollbarStatus::Dragged:
        return dragged;
    }
    return idle;
}

} // namespace tarvex_toolkit::element
