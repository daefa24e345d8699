#pragma once

#include "element/geometry.hpp"
#include "element/style.hpp"

#include <optional>
#include <span>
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
    Point position{};
    element::Color color = element::Color::white();
    /// In path units, scaled by the transform; may be fractional.
    float size = 16;
    element::LineHeight line_height = element::LineHeight::relative(1.3);
    element::Font font = {};
    element::Alignment align_x = element::Alignment::Start;
    element::Alignment align_y = element::Alignment::Start;
    bool operator==(const Text&) const = default;
};

/// A path's segments as plain floats, each a tag and its values, as a recorded frame keeps
/// them: two codes are equal byte for byte only when their paths are equal.
namespace path_code {
enum Tag : int { kMoveTo, kLineTo, kClose, kRect, kRoundedRect, kCircle };
}

/// Appends the code of `path` to `out`.
void encode_path(const Path& path, std::vector<float>& out);

/// Calls `visit` with each segment of `code` (`encode_path`'s) as its own alternative of
/// `Path::Segment`, in order.
template <typename Visit> void visit_path_code(std::span<const float> code, Visit&& visit) {
    using namespace path_code;
    for (std::size_t i = 0; i < code.size();) {
        const float* v = code.data() + i + 1;
        switch (static_cast<int>(code[i])) {
        case kMoveTo:
            visit(Path::MoveTo{{v[0], v[1]}});
            i += 3;
            break;
        case kLineTo:
            visit(Path::LineTo{{v[0], v[1]}});
            i += 3;
            break;
        case kClose:
            visit(Path::Close{});
            i += 1;
            break;
        case kRect:
            visit(Path::Rect{{v[0], v[1], v[2], v[3]}});
            i += 5;
            break;
        case kRoundedRect:
            visit(Path::RoundedRect{{v[0], v[1], v[2], v[3]}, {v[4], v[5], v[6], v[7]}});
            i += 9;
            break;
        default:
            visit(Path::Circle{{v[0], v[1]}, v[2]});
            i += 4;
            break;
        }
    }
}

/// The path `code` holds.
[[nodiscard]] Path decode_path(std::span<const float> code);

/// The extent of `path` in path units, a stroke's width not included; nothing for an empty
/// path.
[[nodiscard]] std::optional<Rectangle> path_bounds(const Path& path);

} // namespace tarvex_toolkit::canvas
