#include "canvas/path.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tarvex_toolkit::canvas {

Path Path::rectangle(Rectangle bounds) {
    Path path;
    path.add(Rect{bounds});
    return path;
}

Path Path::rounded_rectangle(Rectangle bounds, element::Radius radius) {
    Path path;
    path.add(RoundedRect{bounds, radius});
    return path;
}

Path Path::circle(Point center, float radius) {
    Path path;
    path.add(Circle{center, radius});
    return path;
}

Path Path::line(Point from, Point to) {
    Path path;
    path.move_to(from).line_to(to);
    return path;
}

Path Path::polygon(const std::vector<Point>& points) {
    Path path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path.move_to(points[i]);
        } else {
            path.line_to(points[i]);
        }
    }
    if (!points.empty()) path.close();
    return path;
}

Path& Path::move_to(Point to) { return add(MoveTo{to}); }
Path& Path::line_to(Point to) { return add(LineTo{to}); }
Path& Path::close() { return add(Close{}); }

Path& Path::add(Segment segment) {
    segments_.push_back(std::move(segment));
    return *this;
}

Path Path::translated(element::Vector by) const {
    const auto move = [by](Point p) { return Point{p.x + by.x, p.y + by.y}; };
    const auto move_box = [by](Rectangle r) {
        return Rectangle{r.x + by.x, r.y + by.y, r.width, r.height};
    };
    Path out;
    out.segments_.reserve(segments_.size());
    for (const Segment& segment : segments_) {
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, MoveTo> || std::is_same_v<T, LineTo>) {
                    out.add(T{move(part.to)});
                } else if constexpr (std::is_same_v<T, Rect>) {
                    out.add(Rect{move_box(part.bounds)});
                } else if constexpr (std::is_same_v<T, RoundedRect>) {
                    out.add(RoundedRect{move_box(part.bounds), part.radius});
                } else if constexpr (std::is_same_v<T, Circle>) {
                    out.add(Circle{move(part.center), part.radius});
                } else {
                    out.add(part);
                }
            },
            segment);
    }
    return out;
}

std::optional<Rectangle> path_bounds(const Path& path) {
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    const auto take = [&](float x0, float y0, float x1, float y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    };
    for (const Path::Segment& segment : path.segments()) {
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Path::MoveTo> || std::is_same_v<T, Path::LineTo>) {
                    take(part.to.x, part.to.y, part.to.x, part.to.y);
                } else if constexpr (std::is_same_v<T, Path::Rect> ||
                                     std::is_same_v<T, Path::RoundedRect>) {
                    const Rectangle& b = part.bounds;
                    take(b.x, b.y, b.x + b.width, b.y + b.height);
                } else if constexpr (std::is_same_v<T, Path::Circle>) {
                    const Point& c = part.center;
                    take(c.x - part.radius, c.y - part.radius, c.x + part.radius,
                         c.y + part.radius);
                }
            },
            segment);
    }
    if (!(left <= right && top <= bottom)) return std::nullopt;
    return Rectangle{left, top, right - left, bottom - top};
}

void encode_path(const Path& path, std::vector<float>& out) {
    using namespace path_code;
    for (const Path::Segment& segment : path.segments()) {
        std::visit(
            [&out](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                const auto tag = [&out](Tag tag) { out.push_back(static_cast<float>(tag)); };
                if constexpr (std::is_same_v<T, Path::MoveTo>) {
                    tag(kMoveTo);
                    out.insert(out.end(), {part.to.x, part.to.y});
                } else if constexpr (std::is_same_v<T, Path::LineTo>) {
                    tag(kLineTo);
                    out.insert(out.end(), {part.to.x, part.to.y});
                } else if constexpr (std::is_same_v<T, Path::Close>) {
                    tag(kClose);
                } else if constexpr (std::is_same_v<T, Path::Rect>) {
                    tag(kRect);
                    const Rectangle& b = part.bounds;
                    out.insert(out.end(), {b.x, b.y, b.width, b.height});
                } else if constexpr (std::is_same_v<T, Path::RoundedRect>) {
                    tag(kRoundedRect);
                    const Rectangle& b = part.bounds;
                    const element::Radius& r = part.radius;
                    out.insert(out.end(), {b.x, b.y, b.width, b.height, r.top_left, r.top_right,
                                           r.bottom_right, r.bottom_left});
                } else {
                    tag(kCircle);
                    out.insert(out.end(), {part.center.x, part.center.y, part.radius});
                }
            },
            segment);
    }
}

Path decode_path(std::span<const float> code) {
    Path path;
    visit_path_code(code, [&path](const auto& part) { path.add(part); });
    return path;
}

} // namespace tarvex_toolkit::canvas
