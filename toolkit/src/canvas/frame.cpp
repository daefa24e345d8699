#include "canvas/frame.hpp"

#include "canvas/draw_list.hpp"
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

RecordingFrame::RecordingFrame(element::Size size)
    : size_(size), clip_(detail::DrawList::kNoClip), list_(std::make_unique<detail::DrawList>()) {}

RecordingFrame::~RecordingFrame() = default;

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

detail::DrawList& RecordingFrame::list() {
    list_->set_state({transform_, opacity_});
    list_->set_clip(clip_);
    return *list_;
}

void RecordingFrame::fill(const Path& path, const Paint& paint) {
    if (path.segments().empty() || !is_finite(path)) return;
    list().add_fill(path, paint);
}

void RecordingFrame::stroke(const Path& path, const Stroke& stroke) {
    if (path.segments().empty() || !is_finite(path)) return;
    list().add_stroke(path, stroke);
}

void RecordingFrame::fill_text(const Text& text) {
    if (!finite(text)) return;
    list().add_text(text);
}

void RecordingFrame::stroke_lines(std::span<const Line> lines, const Stroke& stroke) {
    const auto finite_line = [](const Line& line) { return finite(line.from) && finite(line.to); };
    if (std::ranges::all_of(lines, finite_line)) {
        if (!lines.empty()) list().add_lines(lines, stroke);
        return;
    }
    std::vector<Line> kept;
    std::ranges::copy_if(lines, std::back_inserter(kept), finite_line);
    if (!kept.empty()) list().add_lines(kept, stroke);
}

void RecordingFrame::draw_stamps(const Stamp& stamp, std::span<const Point> at) {
    if (at.empty() || stamp.path.segments().empty() || !is_finite(stamp.path)) return;
    const auto finite_point = [](Point point) { return finite(point); };
    if (std::ranges::all_of(at, finite_point)) {
        list().add_stamps(stamp, at);
        return;
    }
    std::vector<Point> kept;
    std::ranges::copy_if(at, std::back_inserter(kept), finite_point);
    if (!kept.empty()) list().add_stamps(stamp, kept);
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
                       .transform = kIdentity,
                       .opacity = 1,
                       .clip = std::nullopt,
                       .clips = nullptr};
    call.glyphs.reserve(lines.end - lines.first);
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        call.glyphs.push_back(paragraph.shared_line_glyphs(line));
        const std::span<const Paragraph::Piece> pieces = paragraph.line_pieces(line);
        call.pieces.insert(call.pieces.end(), pieces.begin(), pieces.end());
    }
    list().add_paragraph(std::move(call));
}

void RecordingFrame::set_opacity(float opacity) { opacity_ *= clamp_opacity(opacity); }

void RecordingFrame::push_clip(element::Rectangle rect) {
    clip_ = list_->add_clip(rect, transform_, clip_);
}

void RecordingFrame::pop_clip() {
    if (const detail::DrawList::ClipNode* node = list_->clip(clip_)) clip_ = node->outer;
}

const std::vector<RecordingFrame::Command>& RecordingFrame::commands() const {
    for (std::size_t i = decoded_.size(); i < list_->size(); ++i)
        decoded_.push_back(list_->command(i));
    return decoded_;
}

std::vector<RecordingFrame::Command> RecordingFrame::take_commands() {
    commands();
    std::vector<Command> out = std::move(decoded_);
    decoded_.clear();
    take_list();
    return out;
}

detail::DrawList RecordingFrame::take_list() {
    detail::DrawList out = std::move(*list_);
    *list_ = detail::DrawList();
    decoded_.clear();
    // The clips in force belonged to the list handed over.
    clip_ = detail::DrawList::kNoClip;
    return out;
}

element::Point RecordingFrame::map(element::Point point) const {
    return canvas::map(transform_, point);
}

} // namespace tarvex_toolkit::canvas
