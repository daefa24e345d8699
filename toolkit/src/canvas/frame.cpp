#include "canvas/frame.hpp"

#include "canvas/paragraph.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tarvex_toolkit::canvas {

namespace {

bool finite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

bool finite(element::Rectangle rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

bool finite(const Text& text) {
    return finite(text.position) && std::isfinite(text.size) &&
           std::isfinite(text.line_height.value);
}

} // namespace

std::optional<element::Rectangle> intersection(element::Rectangle a, element::Rectangle b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return element::Rectangle{left, top, right - left, bottom - top};
}

bool is_finite(const Path& path) {
    return std::ranges::all_of(path.segments(), [](const Path::Segment& segment) {
        return std::visit(
            [](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Path::MoveTo> || std::is_same_v<T, Path::LineTo>) {
                    return finite(part.to);
                } else if constexpr (std::is_same_v<T, Path::Rect>) {
                    return finite(part.bounds);
                } else if constexpr (std::is_same_v<T, Path::RoundedRect>) {
                    const element::Radius& r = part.radius;
                    return finite(part.bounds) && std::isfinite(r.top_left) &&
                           std::isfinite(r.top_right) && std::isfinite(r.bottom_right) &&
                           std::isfinite(r.bottom_left);
                } else if constexpr (std::is_same_v<T, Path::Circle>) {
                    return finite(part.center) && std::isfinite(part.radius);
                } else {
                    return true;
                }
            },
            segment);
    });
}

float clamp_opacity(float opacity) {
    if (std::isnan(opacity)) return 0;
    return std::clamp(opacity, 0.0f, 1.0f);
}

void Frame::stroke_lines(std::span<const Line> lines, const Stroke& stroke) {
    for (const Line& line : lines)
        this->stroke(Path::line(line.from, line.to), stroke);
}

void Frame::draw_stamps(const Stamp& stamp, std::span<const Point> at) {
    for (const Point& point : at) {
        const Path moved = stamp.path.translated({point.x, point.y});
        if (stamp.fill.a > 0) fill(moved, stamp.fill);
        if (stamp.outline) stroke(moved, *stamp.outline);
    }
}

void RecordingFrame::push() { saved_.push_back({transform_, opacity_}); }

void RecordingFrame::pop() {
    if (saved_.empty()) return;
    transform_ = saved_.back().transform;
    opacity_ = saved_.back().opacity;
    saved_.pop_back();
}

void RecordingFrame::translate(element::Vector by) { transform_ = translated(transform_, by); }

void RecordingFrame::rotate(float radians) { transform_ = rotated(transform_, radians); }

void RecordingFrame::scale(float factor) { transform_ = scaled(transform_, factor); }

RecordingFrame::Clip RecordingFrame::clip() const {
    if (!clips_) return std::nullopt;
    return clips_->bounds;
}

void RecordingFrame::fill(const Path& path, const Paint& paint) {
    if (path.segments().empty() || !is_finite(path)) return;
    commands_.push_back(Fill{path, paint, transform_, opacity_, clip(), clips_});
}

void RecordingFrame::stroke(const Path& path, const Stroke& stroke) {
    if (path.segments().empty() || !is_finite(path)) return;
    commands_.push_back(StrokeCall{path, stroke, transform_, opacity_, clip(), clips_});
}

void RecordingFrame::fill_text(const Text& text) {
    if (!finite(text)) return;
    commands_.push_back(TextCall{text, transform_, opacity_, clip(), clips_});
}

void RecordingFrame::stroke_lines(std::span<const Line> lines, const Stroke& stroke) {
    std::vector<Line> kept;
    kept.reserve(lines.size());
    std::ranges::copy_if(lines, std::back_inserter(kept),
                         [](const Line& line) { return finite(line.from) && finite(line.to); });
    if (kept.empty()) return;
    commands_.push_back(LinesCall{std::move(kept), stroke, transform_, opacity_, clip(), clips_});
}

void RecordingFrame::draw_stamps(const Stamp& stamp, std::span<const Point> at) {
    if (at.empty() || stamp.path.segments().empty() || !is_finite(stamp.path)) return;
    std::vector<Point> kept;
    kept.reserve(at.size());
    std::ranges::copy_if(at, std::back_inserter(kept), [](Point point) { return finite(point); });
    if (kept.empty()) return;
    commands_.push_back(StampsCall{stamp, std::move(kept), transform_, opacity_, clip(), clips_});
}

void RecordingFrame::fill_paragraph(const Paragraph& paragraph, element::Point origin,
                                    element::Rectangle visible) {
    if (!finite(origin)) return;
    const Paragraph::LineRange lines = paragraph.lines_showing(origin.y, visible);
    if (lines.first >= lines.end) return;
    ParagraphCall call{.spans = paragraph.spans(),
                       .style = paragraph.style(),
                       .wrap_width = paragraph.wrap_width(),
                       .min_width = paragraph.min_width(),
                       .origin = origin,
                       .lines = lines,
                       .glyphs = {},
                       .pieces = {},
                       .transform = transform_,
                       .opacity = opacity_,
                       .clip = clip(),
                       .clips = clips_};
    call.glyphs.reserve(lines.end - lines.first);
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        call.glyphs.push_back(paragraph.shared_line_glyphs(line));
        const std::span<const Paragraph::Piece> pieces = paragraph.line_pieces(line);
        call.pieces.insert(call.pieces.end(), pieces.begin(), pieces.end());
    }
    commands_.push_back(std::move(call));
}

void RecordingFrame::set_opacity(float opacity) { opacity_ *= clamp_opacity(opacity); }

void RecordingFrame::push_clip(element::Rectangle rect) {
    element::Rectangle bounds = map_bounds(transform_, rect);
    if (clips_) {
        // An empty intersection still clips: everything.
        bounds = intersection(bounds, clips_->bounds)
                     .value_or(element::Rectangle{bounds.x, bounds.y, 0, 0});
    }
    clips_ = std::make_shared<const ClipChain>(
        ClipChain{.rect = rect,
                  .transform = transform_,
                  .outer = clips_,
                  .bounds = bounds,
                  .axis_aligned = keeps_axes(transform_) && (!clips_ || clips_->axis_aligned)});
}

void RecordingFrame::pop_clip() {
    if (clips_) clips_ = clips_->outer;
}

element::Point RecordingFrame::map(element::Point point) const {
    return canvas::map(transform_, point);
}

} // namespace tarvex_toolkit::canvas
