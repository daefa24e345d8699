#pragma once

#include "element/geometry.hpp"
#include "element/style.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {

using element::Point;
using element::Rectangle;

/// A shape to fill or stroke, in path units (before the frame's transform).
class Path {
public:
    struct MoveTo {
        Point to;
        bool operator==(const MoveTo&) const = default;
    };
    struct LineTo {
        Point to;
        bool operator==(const LineTo&) const = default;
    };
    struct Close {
        bool operator==(const Close&) const = default;
    };
    struct Rect {
        Rectangle bounds;
        bool operator==(const Rect&) const = default;
    };
    struct RoundedRect {
        Rectangle bounds;
        element::Radius radius;
        bool operator==(const RoundedRect&) const = default;
    };
    struct Circle {
        Point center;
        float radius = 0;
        bool operator==(const Circle&) const = default;
    };
    using Segment = std::variant<MoveTo, LineTo, Close, Rect, RoundedRect, Circle>;

    static Path rectangle(Rectangle bounds);
    static Path rounded_rectangle(Rectangle bounds, element::Radius radius);
    static Path circle(Point center, float radius);
    static Path line(Point from, Point to);
    /// A closed polygon through `points`.
    static Path polygon(const std::vector<Point>& points);

    Path& move_to(Point to);
    Path& line_to(Point to);
    Path& close();
    Path& add(Segment segment);
    /// The same path moved by `by`.
    [[nodiscard]] Path translated(element::Vector by) const;

    const std::vector<Segment>& segments() const { return segments_; }
    bool operator==(const Path&) const = default;

private:
    std::vector<Segment> segments_;
};

/// A gradient between two points in path units.
struct Gradient {
    Point start;
    Point end;
    std::vector<element::GradientStop> stops;
    bool operator==(const Gradient&) const = default;
};

using Paint = std::variant<element::Color, Gradient>;

enum class LineCap { Butt, Square, Round };
enum class LineJoin { Miter, Round, Bevel };

struct Stroke {
    Paint paint = element::Color::white();
    /// In device pixels, whatever the transform.
    float width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    /// Dash and gap lengths in path units; empty for a solid line.
    std::vector<float> dash = {};
    float dash_offset = 0;
    bool operator==(const Stroke&) const = default;
};

struct Text {
    std::string content;
    Point position;
    element::Color color = element::Color::white();
    /// In path units, scaled by the transform; may be fractional.
    float size = 16;
    element::LineHeight line_height = element::LineHeight::relative(1.3);
    element::Font font = {};
    element::Alignment align_x = element::Alignment::Start;
    element::Alignment align_y = element::Alignment::Start;
    bool operator==(const Text&) const = default;
};

/// The extent of `path` in path units, a stroke's width not included; nothing for an empty
/// path.
[[nodiscard]] std::optional<Rectangle> path_bounds(const Path& path);

} // namespace tarvex_toolkit::canvas
