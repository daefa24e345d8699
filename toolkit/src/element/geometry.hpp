#pragma once

#include "element/length.hpp"

namespace tarvex_toolkit::element {

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Vector {
    float x = 0;
    float y = 0;
    bool operator==(const Vector&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

struct Rectangle {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool contains(Point point) const {
        return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
    }
    bool operator==(const Rectangle&) const = default;
};

/// Room kept free inside an element's bounds, per side. Sides from outside are sanitized.
struct Padding {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    static Padding all(double pixels);
    /// Vertical sides, then horizontal ones.
    static Padding axes(double vertical, double horizontal);
    static Padding sides(double top, double right, double bottom, double left);

    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    bool operator==(const Padding&) const = default;
};

enum class Alignment { Start, Center, End };
enum class Axis { Horizontal, Vertical };

} // namespace tarvex_toolkit::element
