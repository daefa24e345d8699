#include "damage/damage_rect.hpp"

#include <cmath>

namespace tarvex_renderer::damage {

float min_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}

float max_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

std::optional<DamageRect> intersect(const DamageRect& a, const DamageRect& b) {
    const float left = max_of(a.x, b.x);
    const float top = max_of(a.y, b.y);
    const float right = min_of(a.right(), b.right());
    const float bottom = min_of(a.bottom(), b.bottom());
    if (!(right - left > 0) || !(bottom - top > 0)) return std::nullopt;
    return DamageRect{left, top, right - left, bottom - top};
}

DamageRect unite(const DamageRect& a, const DamageRect& b) {
    const float left = min_of(a.x, b.x);
    const float top = min_of(a.y, b.y);
    return {left, top, max_of(a.right(), b.right()) - left, max_of(a.bottom(), b.bottom()) - top};
}

} // namespace tarvex_renderer::damage
