#pragma once

#include "damage/damage_rect.hpp"

#include <QRect>
#include <QRegion>

#include <span>

namespace tarvex_renderer::damage {

/// The device pixels `rect` (logical units) touches at `scale` device pixels per unit: its
/// left and top rounded down, its right and bottom up, so no pixel it reaches is left out.
[[nodiscard]] QRect device_cover(const DamageRect& rect, float scale);

/// What a widget's `update` takes for `regions`: whole logical pixels covering each region's
/// device pixels at `scale`. Nothing is dropped for being thin; empty and non-finite regions
/// are.
[[nodiscard]] QRegion update_region(std::span<const DamageRect> regions, float scale);

} // namespace tarvex_renderer::damage
