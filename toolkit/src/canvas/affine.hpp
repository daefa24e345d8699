#pragma once

#include "element/geometry.hpp"

#include <array>

namespace tarvex_toolkit::canvas {

/// A 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f, as {a, b, c, d, e, f}.
/// Worked in double, in the very steps Qt's painter takes, so a recorded transform is the one
/// the painter would have reached: replayed drawing lands on the same pixels.
using Affine = std::array<double, 6>;

inline constexpr Affine kIdentity{1, 0, 0, 1, 0, 0};

/// `transform` with a move by `by` applied first.
[[nodiscard]] Affine translated(const Affine& transform, element::Vector by);
/// `transform` with a uniform scale by `factor` applied first.
[[nodiscard]] Affine scaled(const Affine& transform, float factor);
/// `transform` with a clockwise turn by `radians` applied first.
[[nodiscard]] Affine rotated(const Affine& transform, float radians);

[[nodiscard]] element::Point map(const Affine& transform, element::Point point);
/// The bounding box of `rect` under `transform`.
[[nodiscard]] element::Rectangle map_bounds(const Affine& transform, element::Rectangle rect);
/// Only scales and moves: axis-aligned rectangles stay so.
[[nodiscard]] bool keeps_axes(const Affine& transform);

} // namespace tarvex_toolkit::canvas
