#include "canvas/path.hpp"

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

} // namespace tarvex_toolkit::canvas
