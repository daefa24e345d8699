/*
 * Builds transforms by putting one operation before those already held, and maps points and boxes
 * through them. Inputs are left unchanged, and the work is in double until a mapped result is
 * narrowed to float.
 */
#include "canvas/affine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvex_toolkit::canvas {

namespace {
// Qt's own constant for degrees: the painter turns by degrees, so the angle goes through them.
constexpr double kDegreesToRadians = 0.017453292519943295769;
} // namespace

Affine translated(const Affine& t, element::Vector by) {
    const double dx = by.x;
    const double dy = by.y;
    Affine out = t;
    // The move passes through the existing scale and turn: under a scale of 2, a move by 3 adds 6.
    out[4] += dx * t[0] + dy * t[2];
    out[5] += dy * t[3] + dx * t[1];
    return out;
}

Affine scaled(const Affine& t, float factor) {
    const double s = factor;
    // The offset is not scaled, because the new scale acts before it.
    return {t[0] * s, t[1] * s, t[2] * s, t[3] * s, t[4], t[5]};
}

Affine rotated(const Affine& t, float radians) {
    const double degrees = static_cast<double>(radians) * 180 / std::numbers::pi;
    // Returning early keeps the numbers bit for bit.
    if (degrees == 0) return t;
    double sine = 0;
    double cosine = 0;
    // The quarter turns are exact, as the painter makes them.
    if (degrees == 90. || degrees == -270.) {
        sine = 1;
    } else if (degrees == 270. || degrees == -90.) {
        sine = -1;
    } else if (degrees == 180.) {
        cosine = -1;
    } else {
        const double angle = kDegreesToRadians * degrees;
        sine = std::sin(angle);
        cosine = std::cos(angle);
    }
    // With sine 1 and cosine 0 the identity becomes {0, 1, -1, 0, 0, 0}, which takes (1, 0) to (0,
    // 1).
    return {cosine * t[0] + sine * t[2],
            cosine * t[1] + sine * t[3],
            -sine * t[0] + cosine * t[2],
            -sine * t[1] + cosine * t[3],
            t[4],
            t[5]};
}

element::Point map(const Affine& t, element::Point point) {
    const double x = point.x;
    const double y = point.y;
    return {static_cast<float>(t[0] * x + t[2] * y + t[4]),
            static_cast<float>(t[1] * x + t[3] * y + t[5])};
}

element::Rectangle map_bounds(const Affine& t, element::Rectangle rect) {
    const double x0 = rect.x;
    const double y0 = rect.y;
    const double x1 = x0 + rect.width;
    const double y1 = y0 + rect.height;
    // All four corners are needed, since a turn or a negative scale can make any of them the
    // outermost. The offset is added only at the end, so it cannot affect the size.
    const double xs[] = {t[0] * x0 + t[2] * y0, t[0] * x1 + t[2] * y0, t[0] * x0 + t[2] * y1,
                         t[0] * x1 + t[2] * y1};
    const double ys[] = {t[1] * x0 + t[3] * y0, t[1] * x1 + t[3] * y0, t[1] * x0 + t[3] * y1,
                         t[1] * x1 + t[3] * y1};
    const auto [left, right] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [top, bottom] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    return {static_cast<float>(left + t[4]), static_cast<float>(top + t[5]),
            static_cast<float>(right - left), static_cast<float>(bottom - top)};
}

// An exact test: the slightest turn or shear left by rounding fails it.
bool keeps_axes(const Affine& t) { return t[1] == 0 && t[2] == 0; }

} // namespace tarvex_toolkit::canvas
