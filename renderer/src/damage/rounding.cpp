#include "damage/rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_renderer::damage {

namespace {

// Far beyond any screen, and far from overflowing a width.
constexpr double kLimit = 1 << 24;

int bounded(double value) { return static_cast<int>(std::clamp(value, -kLimit, kLimit)); }

bool usable(const DamageRect& rect, float scale) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && rect.width > 0 && rect.height > 0 && scale > 0 &&
           std::isfinite(scale);
}

} // namespace

QRect device_cover(const DamageRect& rect, float scale) {
    if (!usable(rect, scale)) return {};
    const double s = scale;
    const int left = bounded(std::floor(rect.x * s));
    const int top = bounded(std::floor(rect.y * s));
    const int right = bounded(std::ceil((static_cast<double>(rect.x) + rect.width) * s));
    const int bottom = bounded(std::ceil((static_cast<double>(rect.y) + rect.height) * s));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRegion update_region(std::span<const DamageRect> regions, float scale) {
    QRegion region;
    for (const DamageRect& rect : regions) {
        const QRect device = device_cover(rect, scale);
        if (device.isEmpty()) continue;
        const double s = scale;
        const int left = bounded(std::floor(device.left() / s));
        const int top = bounded(std::floor(device.top() / s));
        const int right = bounded(std::ceil((device.right() + 1) / s));
        const int bottom = bounded(std::ceil((device.bottom() + 1) / s));
        region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    return region;
}

} // namespace tarvex_renderer::damage
