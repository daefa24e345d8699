#include "canvas/draw_list.hpp"

#include "canvas/text_cache.hpp"
#include "element/node.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace tarvex_toolkit::canvas::detail {

namespace {

using element::Rectangle;
using DamageRect = tarvex_renderer::damage::DamageRect;

/// QPen's own, which the painter frame's pens keep.
constexpr double kMiterLimit = 2;
/// How far past its line box a glyph may reach, in parts of its size: accents above, tails
/// below, an italic's lean.
constexpr float kGlyphOverhang = 0.5F;
/// Device pixels of antialiasing around what a command covers.
constexpr double kEdgePixels = 1;
/// Stamps land to a quarter pixel from images a pixel larger than their shape.
constexpr double kStampEdgePixels = 2;

/// A box by its edges, in double: far-off points (a map's stamp a world away) keep the near
/// edges exact, where a float width would swallow them.
struct Edges {
    double left = INFINITY;
    double top = INFINITY;
    double right = -INFINITY;
    double bottom = -INFINITY;

    void take(double x0, double y0, double x1, double y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
    void take(Point point) { take(point.x, point.y, point.x, point.y); }
    bool empty() const { return !(left <= right && top <= bottom); }
    Edges grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

/// Past this, edges are as good as infinitely far: a float keeps an eighth of a pixel here.
constexpr double kFar = 1 << 20;

Edges edges_of(Rectangle rect) {
    return {rect.x, rect.y, static_cast<double>(rect.x) + rect.width,
            static_cast<double>(rect.y) + rect.height};
}

Edges path_edges(const Path& path) {
    Edges edges;
    for (const Path::Segment& segment : path.segments()) {
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Path::MoveTo> || std::is_same_v<T, Path::LineTo>) {
                    edges.take(part.to);
                } else if constexpr (std::is_same_v<T, Path::Rect> ||
                                     std::is_same_v<T, Path::RoundedRect>) {
                    const Edges box = edges_of(part.bounds);
                    edges.take(box.left, box.top, box.right, box.bottom);
                } else if constexpr (std::is_same_v<T, Path::Circle>) {
                    const double r = std::abs(part.radius);
                    edges.take(part.center.x - r, part.center.y - r, part.center.x + r,
                               part.center.y + r);
                }
            },
            segment);
    }
    return edges;
}

Edges mapped(const Affine& t, const Edges& box) {
    Edges out;
    for (const double x : {box.left, box.right}) {
        for (const double y : {box.top, box.bottom}) {
            const double mx = t[0] * x + t[2] * y + t[4];
            const double my = t[1] * x + t[3] * y + t[5];
            out.take(mx, my, mx, my);
        }
    }
    return out;
}

/// `edges` as a rectangle, rounded outward to floats and cut to what can matter.
std::optional<Rectangle> rectangle_of(const Edges& edges) {
    if (edges.empty()) return std::nullopt;
    const auto down = [](double value) {
        return std::nextafter(static_cast<float>(std::clamp(value, -kFar, kFar)), -INFINITY);
    };
    const auto up = [](double value) {
        return std::nextafter(static_cast<float>(std::clamp(value, -kFar, kFar)), INFINITY);
    };
    const float left = down(edges.left);
    const float top = down(edges.top);
    return Rectangle{left, top, up(edges.right) - left, up(edges.bottom) - top};
}

bool contains(Rectangle outer, Rectangle inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

/// How far a stroke reaches past its path, in logical pixels. A cosmetic pen's width counts
/// device pixels, and this many logical ones hold it whether or not the painter scales it by
/// the device ratio.
double stroke_reach(const Stroke& stroke, double ratio) {
    // A zero width is a hairline: one pixel.
    const double width = std::isfinite(stroke.width) ? std::max<double>(stroke.width, 1) : 1;
    const double corner = stroke.join == LineJoin::Miter
                              ? std::max(kMiterLimit, std::numbers::sqrt2)
                              : std::numbers::sqrt2;
    return width / 2 * corner * std::max(1.0, 1.0 / ratio);
}

/// Where each kind of command draws, uncut by its clip.
struct InkOf {
    const Measure& measure;
    double pixel = 1 / measure.ratio;

    Edges operator()(const RecordingFrame::Fill& fill) const {
        return mapped(fill.transform, path_edges(fill.path)).grown(kEdgePixels * pixel);
    }
    Edges operator()(const RecordingFrame::StrokeCall& call) const {
        return mapped(call.transform, path_edges(call.path))
            .grown(stroke_reach(call.stroke, measure.ratio) + kEdgePixels * pixel);
    }
    Edges operator()(const RecordingFrame::LinesCall& call) const {
        Edges ends;
        for (const Line& line : call.lines) {
            ends.take(line.from);
            ends.take(line.to);
        }
        return mapped(call.transform, ends)
            .grown(stroke_reach(call.stroke, measure.ratio) + kEdgePixels * pixel);
    }
    Edges operator()(const RecordingFrame::StampsCall& call) const {
        const Edges shape = path_edges(call.stamp.path);
        Edges places;
        for (const Point& point : call.at)
            places.take(point);
        if (shape.empty() || places.empty()) return {};
        const Edges all{places.left + shape.left, places.top + shape.top,
                        places.right + shape.right, places.bottom + shape.bottom};
        const double outline =
            call.stamp.outline ? stroke_reach(*call.stamp.outline, measure.ratio) : 0;
        return mapped(call.transform, all).grown(outline + kStampEdgePixels * pixel);
    }
    Edges operator()(const RecordingFrame::TextCall& call) const {
        const std::optional<PlacedText> placed =
            measure.texts.place(measure.device, measure.base_font, call.text, call.transform);
        if (!placed || placed->box.isEmpty()) return {};
        const QRectF& box = placed->box;
        const Edges drawn = Edges{box.left(), box.top(), box.right(), box.bottom()}.grown(
            placed->text.size * kGlyphOverhang);
        const Edges shown = placed->in_device ? drawn : mapped(call.transform, drawn);
        return shown.grown(kEdgePixels * pixel);
    }
    Edges operator()(const RecordingFrame::ParagraphCall& call) const {
        double left = 0;
        double right = std::max(call.wrap_width, call.min_width);
        for (const ParagraphPiece& piece : call.pieces) {
            left = std::min<double>(left, piece.bounds.x);
            right =
                std::max<double>(right, static_cast<double>(piece.bounds.x) + piece.bounds.width);
        }
        const double line_height = call.style.line_height;
        const Edges lines{call.origin.x + left,
                          call.origin.y + static_cast<double>(call.lines.first) * line_height,
                          call.origin.x + right,
                          call.origin.y + static_cast<double>(call.lines.end) * line_height};
        return mapped(call.transform, lines.grown(call.style.size * kGlyphOverhang))
            .grown(kEdgePixels * pixel);
    }
};

std::optional<Reach> reach_of(const Command& command, const Measure& measure) {
    const std::optional<Rectangle> ink = rectangle_of(std::visit(InkOf{measure}, command));
    if (!ink) return std::nullopt;
    const RecordingFrame::Clips& clips = std::visit(
        [](const auto& call) -> const RecordingFrame::Clips& { return call.clips; }, command);
    if (!clips) return Reach{*ink, true};
    const std::optional<Rectangle> cut = intersection(*ink, clips->bounds);
    if (!cut) return std::nullopt;
    // A turned clip is smaller than its bounding box: what lies in the box may still cross it.
    return Reach{*cut, clips->axis_aligned && contains(clips->bounds, *ink)};
}

bool same_clips(const RecordingFrame::Clips& a, const RecordingFrame::Clips& b) {
    const RecordingFrame::ClipChain* x = a.get();
    const RecordingFrame::ClipChain* y = b.get();
    for (; x != y; x = x->outer.get(), y = y->outer.get()) {
        if (x == nullptr || y == nullptr) return false;
        if (!(x->rect == y->rect && x->transform == y->transform)) return false;
    }
    return true;
}

template <typename Call> bool same_state(const Call& a, const Call& b) {
    return a.transform == b.transform && a.opacity == b.opacity && same_clips(a.clips, b.clips);
}

bool same_spans(const ParagraphSpans& a, const ParagraphSpans& b) {
    return a == b || (a && b && *a == *b);
}

bool same_drawing(const RecordingFrame::Fill& a, const RecordingFrame::Fill& b) {
    return a.path == b.path && a.paint == b.paint;
}
bool same_drawing(const RecordingFrame::StrokeCall& a, const RecordingFrame::StrokeCall& b) {
    return a.path == b.path && a.stroke == b.stroke;
}
bool same_drawing(const RecordingFrame::TextCall& a, const RecordingFrame::TextCall& b) {
    return a.text == b.text;
}
bool same_drawing(const RecordingFrame::LinesCall& a, const RecordingFrame::LinesCall& b) {
    return a.stroke == b.stroke && a.lines == b.lines;
}
bool same_drawing(const RecordingFrame::StampsCall& a, const RecordingFrame::StampsCall& b) {
    return a.at == b.at && a.stamp == b.stamp;
}
bool same_drawing(const RecordingFrame::ParagraphCall& a, const RecordingFrame::ParagraphCall& b) {
    return a.origin == b.origin && a.lines == b.lines && a.wrap_width == b.wrap_width &&
           a.style == b.style && same_spans(a.spans, b.spans);
}

DamageRect damage_rect(Rectangle rect) { return {rect.x, rect.y, rect.width, rect.height}; }

} // namespace

DrawList::DrawList(std::vector<Command> commands)
    : commands_(std::move(commands)), reach_(commands_.size()), known_(commands_.size(), 0) {}

const std::optional<Reach>& DrawList::reach(std::size_t index, const Measure& measure) const {
    if (measure.ratio != ratio_) {
        std::fill(known_.begin(), known_.end(), 0);
        ratio_ = measure.ratio;
    }
    if (known_[index] == 0) {
        reach_[index] = reach_of(commands_[index], measure);
        known_[index] = 1;
    }
    return reach_[index];
}

bool same_command(const Command& a, const Command& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& call) {
            const auto& other = std::get<std::decay_t<decltype(call)>>(b);
            return same_state(call, other) && same_drawing(call, other);
        },
        a);
}

Damage damage_between(const DrawList& before, const DrawList& after, const Measure& measure) {
    const std::vector<Command>& old = before.commands();
    const std::vector<Command>& now = after.commands();
    const std::size_t shorter = std::min(old.size(), now.size());
    std::size_t head = 0;
    while (head < shorter && same_command(old[head], now[head]))
        ++head;
    std::size_t tail = 0;
    while (tail < shorter - head &&
           same_command(old[old.size() - 1 - tail], now[now.size() - 1 - tail])) {
        ++tail;
    }
    const std::size_t old_end = old.size() - tail;
    const std::size_t now_end = now.size() - tail;
    Damage damage;
    const auto add = [&](const DrawList& list, std::size_t index) {
        if (const std::optional<Reach>& reach = list.reach(index, measure)) {
            damage.rects.push_back(damage_rect(reach->ink));
        }
    };
    for (std::size_t i = head; i < std::max(old_end, now_end); ++i) {
        const bool in_old = i < old_end;
        const bool in_now = i < now_end;
        if (in_old && in_now && same_command(old[i], now[i])) continue;
        if (in_old) add(before, i);
        if (in_now) add(after, i);
        if (damage.rects.size() > kMaxDamageRects) return {.rects = {}, .whole = true};
    }
    return damage;
}

} // namespace tarvex_toolkit::canvas::detail
