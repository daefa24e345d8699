#include "element/geometry.hpp"

namespace tarvex_toolkit::element {

Padding Padding::all(double pixels) { return sides(pixels, pixels, pixels, pixels); }

Padding Padding::axes(double vertical, double horizontal) {
    return sides(vertical, horizontal, vertical, horizontal);
}

Padding Padding::sides(double top, double right, double bottom, double left) {
    return {sanitize_pixels(top), sanitize_pixels(right), sanitize_pixels(bottom),
            sanitize_pixels(left)};
}

} // namespace tarvex_toolkit::element
