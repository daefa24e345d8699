#include "canvas/frame.hpp"

#include <cmath>

namespace tarvex_toolkit::canvas {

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

void RecordingFrame::fill(const Path& path, const Paint& paint) {
    commands_.push_back(Fill{path, paint, transform_, opacity_});
}

void RecordingFrame::stroke(const Path& path, const Stroke& stroke) {
    commands_.push_back(StrokeCall{path, stroke, transform_, opacity_});
}

void RecordingFrame::fill_text(const Text& text) {
    commands_.push_back(TextCall{text, transform_, opacity_});
}

void RecordingFrame::set_opacity(float opacity) { opacity_ *= opacity; }

element::Point RecordingFrame::map(element::Point point) const {
    const Transform& t = transform_;
    return {t[0] * point.x + t[2] * point.y + t[4], t[1] * point.x + t[3] * point.y + t[5]};
}

} // namespace tarvex_toolkit::canvas
