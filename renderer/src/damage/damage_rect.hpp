#pragma once

#include <optional>

namespace tarvex_renderer::damage {

/// A rectangle that changed, in logical units. Comparisons follow IEEE: a NaN is unequal to
/// everything and +0 equals -0.
struct DamageRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool operator==(const DamageRect&) const = default;
};

/// The smaller of two floats, ignoring a NaN operand.
[[nodiscard]] float min_of(float a, float b);
/// The larger of two floats, ignoring a NaN operand.
[[nodiscard]] float max_of(float a, float b);

/// The rectangle both cover; nothing unless its width and height are above 0. A NaN edge
/// gives way to the other rectangle's.
[[nodiscard]] std::optional<DamageRect> intersect(const DamageRect& a, const DamageRect& b);
/// The smallest rectangle holding both.
[[nodiscard]] DamageRect unite(const DamageRect& a, const DamageRect& b);

} // namespace tarvex_renderer::damage
