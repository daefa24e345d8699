#pragma once

#include "damage/damage_rect.hpp"

#include <span>
#include <vector>

namespace tarvex_renderer::damage {

/// Square logical units a merge may paint that neither rectangle needed.
inline constexpr float kMergeWaste = 20000;

/// Merges `damage` into few regions inside `bounds`: the rectangles in the order of their
/// centres' distance from the origin (stable), each cut to `bounds` (one outside it is
/// dropped), each joining the region before it while their union wastes at most
/// `kMergeWaste`. A thin rectangle is kept however thin: a hairline's change must show.
[[nodiscard]] std::vector<DamageRect> coalesce_damage(std::span<const DamageRect> damage,
                                                      const DamageRect& bounds);

} // namespace tarvex_renderer::damage
