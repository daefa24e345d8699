#include "canvas/frame.hpp"

#include "canvas/paragraph.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::canvas {

std::optional<element::Rectangle> intersection(element::Rectangle a, element::Rectangle b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return element::Rectangle{left, top, right - left, bottom - top};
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

void RecordingFrame::multiply(const Transform& by) {
    const Transform& t = transform_;
    transform_ = {t[0] * by[0] + t[2] * by[1],        t[1] * by[0] + t[3] * by[1],
                  t[0] * by[2] + t[2] * by[3],        t[1] * by[2] + t[3] * by[3],
                  t[0] * by[4] + t[2] * by[5] + t[4], t[1] * by[4] + t[3] * by[5] + t[5]};
}

void RecordingFrame::translate(element::Vector by) { multiply({1, 0, 0, 1, by.x, by.y}); }

void RecordingFrame::rotate(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    multiply({c, s, -s, c, 0, 0});
}

void RecordingFrame::scale(float factor) { multiply({factor, 0, 0, factor, 0, 0}); }

RecordingFrame::Clip RecordingFrame::clip() const {
    if (clips_.empty()) return std::nullopt;
    return clips_.back();
}

void RecordingFrame::fill(const Path& path, const Paint& paint) {
    commands_.push_back(Fill{path, paint, transform_, opacity_, clip()});
}

void RecordingFrame::stroke(const Path& path, const Stroke& stroke) {
    commands_.push_back(StrokeCall{path, stroke, transform_, opacity_, clip()});
}

void RecordingFrame::fill_text(const Text& text) {
    commands_.push_back(TextCall{text, transform_, opacity_, clip()});
}

void RecordingFrame::fill_paragraph(const Paragraph& paragraph, element::Point origin,
                                    element::Rectangle visible) {
    const ParagraphStyle& style = paragraph.style();
    const Paragraph::LineRange lines = paragraph.lines_showing(origin.y, visible);
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        for (const Paragraph::Piece& piece : paragraph.line_pieces(line)) {
            fill_text(
                {.content = std::string(piece.text),
                 .position = {origin.x + piece.bounds.x, origin.y + piece.bounds.y},
                 .color = (*paragraph.spans())[piece.span].color.value_or(element::Color::white()),
                 .size = style.size,
                 .line_height = element::LineHeight::absolute(style.line_height),
                 .font = style.font,
                 .align_x = element::Alignment::Start,
                 .align_y = element::Alignment::Start});
        }
    }
}

void RecordingFrame::set_opacity(float opacity) { opacity_ *= opacity; }

void RecordingFrame::push_clip(element::Rectangle rect) {
    const std::array corners{map({rect.x, rect.y}), map({rect.x + rect.width, rect.y}),
                             map({rect.x, rect.y + rect.height}),
                             map({rect.x + rect.width, rect.y + rect.height})};
    const auto [left, right] =
        std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const auto [top, bottom] =
        std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    element::Rectangle mapped{left, top, right - left, bottom - top};
    if (!clips_.empty()) {
        // An empty intersection still clips: everything.
        mapped = intersection(mapped, clips_.back()).value_or(element::Rectangle{left, top, 0, 0});
    }
    clips_.push_back(mapped);
}

void RecordingFrame::pop_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

element::Point RecordingFrame::map(element::Point point) const {
    const Transform& t = transform_;
    return {t[0] * point.x + t[2] * point.y + t[4], t[1] * point.x + t[3] * point.y + t[5]};
}

} // namespace tarvex_toolkit::canvas
