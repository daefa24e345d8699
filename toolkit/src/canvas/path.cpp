#include "canvas/path.hpp"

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

} // namespace tarvex_toolkit::canvas
