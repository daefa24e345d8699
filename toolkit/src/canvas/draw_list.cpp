#include "canvas/draw_list.hpp"

#include "canvas/text_cache.hpp"
#include "element/node.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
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

    /// Takes in the box between two corners, in any order: a rectangle of negative width is
    /// still drawn, over the other side of its corner.
    void take(double x0, double y0, double x1, double y1) {
        left = std::min({left, x0, x1});
        top = std::min({top, y0, y1});
        right = std::max({right, x0, x1});
        bottom = std::max({bottom, y0, y1});
    }
    void take(Point point) { take(point.x, point.y, point.x, point.y); }
    bool empty() const { return !(left <= right && top <= bottom); }
    Edges grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

/// Past this, edges are as good as infinitely far: a float keeps an eighth of a pixel here.
constexpr double kFar = 1 << 20;

/// Takes in where one segment of a path lies.
struct TakeSegment {
    Edges& edges;
    void operator()(const Path::MoveTo& part) const { edges.take(part.to); }
    void operator()(const Path::LineTo& part) const { edges.take(part.to); }
    void operator()(const Path::Close&) const {}
    void operator()(const Path::Rect& part) const { take_box(part.bounds); }
    void operator()(const Path::RoundedRect& part) const { take_box(part.bounds); }
    void operator()(const Path::Circle& part) const {
        const double r = std::abs(part.radius);
        edges.take(part.center.x - r, part.center.y - r, part.center.x + r, part.center.y + r);
    }
    void take_box(Rectangle rect) const {
        edges.take(rect.x, rect.y, static_cast<double>(rect.x) + rect.width,
                   static_cast<double>(rect.y) + rect.height);
    }
};

Edges path_edges(const Path& path) {
    Edges edges;
    for (const Path::Segment& segment : path.segments())
        std::visit(TakeSegment{edges}, segment);
    return edges;
}

Edges path_edges(std::span<const float> code) {
    Edges edges;
    visit_path_code(code, TakeSegment{edges});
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

/// Where a command draws, uncut by its clip.
Edges ink_of(const DrawList& list, const DrawList::Record& record, const Measure& measure) {
    using Kind = DrawList::Kind;
    const double pixel = 1 / measure.ratio;
    const Affine& transform = list.state(record).transform;
    switch (record.kind) {
    case Kind::Fill:
        return mapped(transform, path_edges(list.path_code(record))).grown(kEdgePixels * pixel);
    case Kind::Stroke:
        return mapped(transform, path_edges(list.path_code(record)))
            .grown(stroke_reach(list.stroke(record), measure.ratio) + kEdgePixels * pixel);
    case Kind::Lines: {
        Edges ends;
        for (const Line& line : list.lines(record)) {
            ends.take(line.from);
            ends.take(line.to);
        }
        return mapped(transform, ends)
            .grown(stroke_reach(list.stroke(record), measure.ratio) + kEdgePixels * pixel);
    }
    case Kind::Stamps: {
        const Stamp& stamp = list.stamp(record);
        const Edges shape = path_edges(stamp.path);
        Edges places;
        for (const Point& point : list.places(record))
            places.take(point);
        if (shape.empty() || places.empty()) return {};
        const Edges all{places.left + shape.left, places.top + shape.top,
                        places.right + shape.right, places.bottom + shape.bottom};
        const double outline = stamp.outline ? stroke_reach(*stamp.outline, measure.ratio) : 0;
        return mapped(transform, all).grown(outline + kStampEdgePixels * pixel);
    }
    case Kind::Text: {
        const std::optional<PlacedText> placed =
            measure.texts.place(measure.dpi, measure.base_font, list.text(record), transform);
        if (!placed || placed->box.isEmpty()) return {};
        const QRectF& box = placed->box;
        const Edges drawn = Edges{box.left(), box.top(), box.right(), box.bottom()}.grown(
            placed->text.size * kGlyphOverhang);
        const Edges shown = placed->in_device ? drawn : mapped(transform, drawn);
        return shown.grown(kEdgePixels * pixel);
    }
    case Kind::Paragraph:
        break;
    }
    const RecordingFrame::ParagraphCall& call = list.paragraph(record);
    double left = 0;
    double right = std::max(call.wrap_width, call.min_width);
    for (const ParagraphPiece& piece : call.pieces) {
        left = std::min<double>(left, piece.bounds.x);
        right = std::max<double>(right, static_cast<double>(piece.bounds.x) + piece.bounds.width);
    }
    const double line_height = call.style.line_height;
    const Edges lines{
        call.origin.x + left, call.origin.y + static_cast<double>(call.lines.first) * line_height,
        call.origin.x + right, call.origin.y + static_cast<double>(call.lines.end) * line_height};
    return mapped(transform, lines.grown(call.style.size * kGlyphOverhang))
        .grown(kEdgePixels * pixel);
}

std::optional<Reach> reach_of(const DrawList& list, const DrawList::Record& record,
                              const Measure& measure) {
    const std::optional<Rectangle> ink = rectangle_of(ink_of(list, record, measure));
    if (!ink) return std::nullopt;
    const DrawList::ClipNode* clip = list.clip(record.clip);
    if (clip == nullptr) return Reach{*ink, true};
    const std::optional<Rectangle> cut = intersection(*ink, clip->bounds);
    if (!cut) return std::nullopt;
    // A turned clip is smaller than its bounding box: what lies in the box may still cross it.
    return Reach{*cut, clip->axis_aligned && contains(clip->bounds, *ink)};
}

bool same_spans(const ParagraphSpans& a, const ParagraphSpans& b) {
    return a == b || (a && b && *a == *b);
}

bool same_paragraph(const RecordingFrame::ParagraphCall& a,
                    const RecordingFrame::ParagraphCall& b) {
    return a.origin == b.origin && a.lines == b.lines && a.wrap_width == b.wrap_width &&
           a.style == b.style && same_spans(a.spans, b.spans);
}

// Bytes alike are values alike; only zeros of either sign and alike NaNs (which the frame
// leaves out) compare unequal by bytes when their values are equal, damaging a little more.
static_assert(sizeof(Point) == 2 * sizeof(float) && sizeof(Line) == 2 * sizeof(Point));

template <typename T> bool same_bytes(std::span<const T> a, std::span<const T> b) {
    // An empty array may have no storage at all, which `memcmp` must not be given.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

/// `same_bytes` for path codes, a few floats each: inline and without a branch per float,
/// where a call to `memcmp` costs more than the comparison.
bool same_bytes(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return false;
    std::uint32_t differ = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        differ |= std::bit_cast<std::uint32_t>(a[k]) ^ std::bit_cast<std::uint32_t>(b[k]);
    return differ == 0;
}

/// Compares commands of two lists. Consecutive commands mostly share their table entries,
/// so the pair of entries last found equal in each table is remembered and not compared again.
class Comparer {
public:
    Comparer(const DrawList& a, const DrawList& b) : a_(a), b_(b) {}

    bool same(std::size_t i, std::size_t j) {
        using Kind = DrawList::Kind;
        const DrawList::Record& x = a_.record(i);
        const DrawList::Record& y = b_.record(j);
        if (x.kind != y.kind || x.end - x.begin != y.end - y.begin) return false;
        if (!states_.same(x.state, y.state, [&] { return a_.state(x) == b_.state(y); })) {
            return false;
        }
        if (!same_clips(x.clip, y.clip)) return false;
        switch (x.kind) {
        case Kind::Fill:
            return same_bytes(a_.path_code(x), b_.path_code(y)) &&
                   paints_.same(x.style, y.style, [&] { return a_.paint(x) == b_.paint(y); });
        case Kind::Stroke:
            return same_bytes(a_.path_code(x), b_.path_code(y)) && same_stroke(x, y);
        case Kind::Lines:
            return same_bytes(a_.lines(x), b_.lines(y)) && same_stroke(x, y);
        case Kind::Stamps:
            return same_bytes(a_.places(x), b_.places(y)) &&
                   stamps_.same(x.style, y.style, [&] { return a_.stamp(x) == b_.stamp(y); });
        case Kind::Text:
            return a_.text(x) == b_.text(y);
        case Kind::Paragraph:
            return same_paragraph(a_.paragraph(x), b_.paragraph(y));
        }
        return false;
    }

private:
    /// The pair of one table's entries last found equal.
    struct Known {
        // Both without a clip at first, which is the same.
        std::uint32_t a = DrawList::kNoClip;
        std::uint32_t b = DrawList::kNoClip;
        template <typename Compare> bool same(std::uint32_t x, std::uint32_t y, Compare compare) {
            if (x == a && y == b) return true;
            if (!compare()) return false;
            a = x;
            b = y;
            return true;
        }
    };

    bool same_stroke(const DrawList::Record& x, const DrawList::Record& y) {
        return strokes_.same(x.style, y.style, [&] { return a_.stroke(x) == b_.stroke(y); });
    }

    bool same_clips(std::uint32_t x, std::uint32_t y) {
        return clips_.same(x, y, [&] {
            const DrawList::ClipNode* p = a_.clip(x);
            const DrawList::ClipNode* q = b_.clip(y);
            for (; p != nullptr || q != nullptr; p = a_.clip(p->outer), q = b_.clip(q->outer)) {
                if (p == nullptr || q == nullptr) return false;
                if (!(p->rect == q->rect && p->transform == q->transform)) return false;
            }
            return true;
        });
    }

    const DrawList& a_;
    const DrawList& b_;
    Known states_;
    Known clips_;
    Known paints_;
    Known strokes_;
    Known stamps_;
};

DamageRect damage_rect(Rectangle rect) { return {rect.x, rect.y, rect.width, rect.height}; }

/// The index the next entry of `table` takes, `value` added only when it differs from the
/// last one.
template <typename T> std::uint32_t intern(std::vector<T>& table, const T& value) {
    if (table.empty() || !(table.back() == value)) table.push_back(value);
    return static_cast<std::uint32_t>(table.size() - 1);
}

std::uint32_t size_of(const auto& array) { return static_cast<std::uint32_t>(array.size()); }

} // namespace

const std::optional<Reach>& DrawList::reach(std::size_t index, const Measure& measure) const {
    if (measure.ratio != ratio_ || known_.size() != records_.size()) {
        known_.assign(records_.size(), 0);
        reach_.resize(records_.size());
        ratio_ = measure.ratio;
    }
    if (known_[index] == 0) {
        reach_[index] = reach_of(*this, records_[index], measure);
        known_[index] = 1;
    }
    return reach_[index];
}

Command DrawList::command(std::size_t index) const {
    const Record& r = records_[index];
    // Each chain as a shared value, one for all the commands under it.
    for (std::size_t i = chains_.size(); i < clips_.size(); ++i) {
        const ClipNode& node = clips_[i];
        chains_.push_back(
            std::make_shared<const RecordingFrame::ClipChain>(RecordingFrame::ClipChain{
                .rect = node.rect,
                .transform = node.transform,
                .outer = node.outer == kNoClip ? nullptr : chains_[node.outer],
                .bounds = node.bounds,
                .axis_aligned = node.axis_aligned}));
    }
    const std::vector<RecordingFrame::Clips>& chains = chains_;
    const State& s = states_[r.state];
    const RecordingFrame::Clips clips = r.clip == kNoClip ? nullptr : chains[r.clip];
    const RecordingFrame::Clip clip =
        r.clip == kNoClip ? RecordingFrame::Clip{} : clips_[r.clip].bounds;
    switch (r.kind) {
    case Kind::Fill:
        return RecordingFrame::Fill{
            decode_path(path_code(r)), paint(r), s.transform, s.opacity, clip, clips};
    case Kind::Stroke:
        return RecordingFrame::StrokeCall{
            decode_path(path_code(r)), stroke(r), s.transform, s.opacity, clip, clips};
    case Kind::Text:
        return RecordingFrame::TextCall{text(r), s.transform, s.opacity, clip, clips};
    case Kind::Lines: {
        const std::span<const Line> in = lines(r);
        return RecordingFrame::LinesCall{
            {in.begin(), in.end()}, stroke(r), s.transform, s.opacity, clip, clips};
    }
    case Kind::Stamps: {
        const std::span<const Point> at = places(r);
        return RecordingFrame::StampsCall{
            stamp(r), {at.begin(), at.end()}, s.transform, s.opacity, clip, clips};
    }
    case Kind::Paragraph:
        break;
    }
    RecordingFrame::ParagraphCall call = paragraph(r);
    call.transform = s.transform;
    call.opacity = s.opacity;
    call.clip = clip;
    call.clips = clips;
    return call;
}

void DrawList::set_state(const State& state) {
    if (!state_set_ || !(states_.back() == state)) states_.push_back(state);
    state_set_ = true;
}

std::uint32_t DrawList::add_clip(element::Rectangle rect, const Affine& transform,
                                 std::uint32_t outer) {
    const ClipNode* out = clip(outer);
    element::Rectangle bounds = map_bounds(transform, rect);
    if (out != nullptr) {
        // An empty intersection still clips: everything.
        bounds = intersection(bounds, out->bounds)
                     .value_or(element::Rectangle{bounds.x, bounds.y, 0, 0});
    }
    clips_.push_back(
        {.rect = rect,
         .transform = transform,
         .outer = outer,
         .bounds = bounds,
         .axis_aligned = keeps_axes(transform) && (out == nullptr || out->axis_aligned)});
    return size_of(clips_) - 1;
}

void DrawList::add(Kind kind, std::uint32_t begin, std::uint32_t end, std::uint32_t style) {
    records_.push_back({.kind = kind,
                        .state = size_of(states_) - 1,
                        .clip = clip_,
                        .begin = begin,
                        .end = end,
                        .style = style});
}

void DrawList::add_fill(const Path& path, const Paint& paint) {
    const std::uint32_t begin = size_of(path_codes_);
    encode_path(path, path_codes_);
    add(Kind::Fill, begin, size_of(path_codes_), intern(paints_, paint));
}

void DrawList::add_stroke(const Path& path, const Stroke& stroke) {
    const std::uint32_t begin = size_of(path_codes_);
    encode_path(path, path_codes_);
    add(Kind::Stroke, begin, size_of(path_codes_), intern(strokes_, stroke));
}

void DrawList::add_text(const Text& text) {
    texts_.push_back(text);
    add(Kind::Text, 0, 0, size_of(texts_) - 1);
}

void DrawList::add_lines(std::span<const Line> lines, const Stroke& stroke) {
    const std::uint32_t begin = size_of(lines_);
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    add(Kind::Lines, begin, size_of(lines_), intern(strokes_, stroke));
}

void DrawList::add_stamps(const Stamp& stamp, std::span<const Point> at) {
    const std::uint32_t begin = size_of(places_);
    places_.insert(places_.end(), at.begin(), at.end());
    add(Kind::Stamps, begin, size_of(places_), intern(stamps_, stamp));
}

void DrawList::add_paragraph(RecordingFrame::ParagraphCall call) {
    paragraphs_.push_back(std::move(call));
    add(Kind::Paragraph, 0, 0, size_of(paragraphs_) - 1);
}

std::size_t DrawList::same_start(const DrawList& other) const {
    // Records alike index alike: their commands are the same when every array and table
    // entry they reach is, and lists recorded by one program mostly start alike.
    const std::size_t shorter = std::min(size(), other.size());
    std::size_t count = 0;
    std::uint32_t states = 0;
    std::uint32_t clips = 0;
    std::array<std::uint32_t, 6> array_ends{};
    std::array<std::uint32_t, 6> style_ends{};
    for (; count < shorter && records_[count] == other.records_[count]; ++count) {
        const Record& r = records_[count];
        const auto kind = static_cast<std::size_t>(r.kind);
        // Records take their array parts, states and styles in the order they are added, so
        // the latest of a kind reaches furthest; a clip may be an outer one again.
        states = r.state + 1;
        if (r.clip != kNoClip) clips = std::max(clips, r.clip + 1);
        array_ends[kind] = r.end;
        style_ends[kind] = r.style + 1;
    }
    if (count == 0) return 0;
    const auto end_of = [&](Kind kind) { return array_ends[static_cast<std::size_t>(kind)]; };
    const auto styles_of = [&](Kind kind) { return style_ends[static_cast<std::size_t>(kind)]; };
    const auto same_entries = [](const auto& mine, const auto& theirs, std::uint32_t end,
                                 const auto& same) {
        for (std::uint32_t i = 0; i < end; ++i) {
            if (!same(mine[i], theirs[i])) return false;
        }
        return true;
    };
    const auto equal = [](const auto& x, const auto& y) { return x == y; };
    const std::uint32_t codes = std::max(end_of(Kind::Fill), end_of(Kind::Stroke));
    const std::uint32_t strokes = std::max(styles_of(Kind::Stroke), styles_of(Kind::Lines));
    const bool alike =
        same_entries(states_, other.states_, states, equal) &&
        same_entries(clips_, other.clips_, clips,
                     [](const ClipNode& x, const ClipNode& y) {
                         return x.rect == y.rect && x.transform == y.transform &&
                                x.outer == y.outer;
                     }) &&
        same_bytes<float>(std::span(path_codes_).first(codes),
                          std::span(other.path_codes_).first(codes)) &&
        same_bytes(std::span(lines_).first(end_of(Kind::Lines)),
                   std::span(other.lines_).first(end_of(Kind::Lines))) &&
        same_bytes(std::span(places_).first(end_of(Kind::Stamps)),
                   std::span(other.places_).first(end_of(Kind::Stamps))) &&
        same_entries(paints_, other.paints_, styles_of(Kind::Fill), equal) &&
        same_entries(strokes_, other.strokes_, strokes, equal) &&
        same_entries(texts_, other.texts_, styles_of(Kind::Text), equal) &&
        same_entries(stamps_, other.stamps_, styles_of(Kind::Stamps), equal) &&
        same_entries(paragraphs_, other.paragraphs_, styles_of(Kind::Paragraph), same_paragraph);
    return alike ? count : 0;
}

std::size_t DrawList::same_end(const DrawList& other, std::size_t most) const {
    // From a change on, two lists recorded alike grow alike: each record reaches as far back
    // from the end of each array and table as its counterpart does, though not at the same
    // index once the change added or took entries. Records alike counted that way reach
    // entries alike counted that way, so those are compared once, each as a whole.

    // Per kind, the sizes of the array and the table its records index; a text's or a
    // paragraph's array part is empty, at 0.
    using Sizes = std::array<std::uint32_t, 6>;
    const auto array_sizes = [](const DrawList& list) {
        const std::uint32_t codes = size_of(list.path_codes_);
        return Sizes{codes, codes, 0, size_of(list.lines_), size_of(list.places_), 0};
    };
    const auto style_sizes = [](const DrawList& list) {
        const std::uint32_t strokes = size_of(list.strokes_);
        return Sizes{size_of(list.paints_), strokes,
                     size_of(list.texts_),  strokes,
                     size_of(list.stamps_), size_of(list.paragraphs_)};
    };
    static_assert(static_cast<int>(Kind::Fill) == 0 && static_cast<int>(Kind::Stroke) == 1 &&
                  static_cast<int>(Kind::Text) == 2 && static_cast<int>(Kind::Lines) == 3 &&
                  static_cast<int>(Kind::Stamps) == 4 && static_cast<int>(Kind::Paragraph) == 5);
    const Sizes my_arrays = array_sizes(*this);
    const Sizes their_arrays = array_sizes(other);
    const Sizes my_styles = style_sizes(*this);
    const Sizes their_styles = style_sizes(other);
    const std::uint32_t my_states = size_of(states_);
    const std::uint32_t their_states = size_of(other.states_);
    const std::uint32_t my_clips = size_of(clips_);
    const std::uint32_t their_clips = size_of(other.clips_);
    const std::size_t limit = std::min({most, size(), other.size()});
    // How many last entries of each the records alike reach.
    std::uint32_t states = 0;
    std::uint32_t clips = 0;
    Sizes array_depths{};
    Sizes style_depths{};
    std::size_t count = 0;
    for (; count < limit; ++count) {
        const Record& x = records_[size() - 1 - count];
        const Record& y = other.records_[other.size() - 1 - count];
        if (x.kind != y.kind) break;
        const auto kind = static_cast<std::size_t>(x.kind);
        const std::uint32_t mine = my_arrays[kind];
        const std::uint32_t theirs = their_arrays[kind];
        // Alike when every difference is 0: one test, not one per field.
        const std::uint32_t differ = ((my_states - x.state) ^ (their_states - y.state)) |
                                     ((mine - x.begin) ^ (theirs - y.begin)) |
                                     ((mine - x.end) ^ (theirs - y.end)) |
                                     ((my_styles[kind] - x.style) ^ (their_styles[kind] - y.style));
        if (differ != 0 || (x.clip == kNoClip) != (y.clip == kNoClip)) break;
        if (x.clip != kNoClip) {
            if (my_clips - x.clip != their_clips - y.clip) break;
            clips = std::max(clips, my_clips - x.clip);
        }
        // As in `same_start`: going back, each record reaches at least as far as the ones
        // after it, but for clips.
        states = my_states - x.state;
        array_depths[kind] = mine - x.begin;
        style_depths[kind] = my_styles[kind] - x.style;
    }
    if (count == 0) return 0;
    // A clip reached reaches the clips outside it, which may lie further back.
    for (std::uint32_t back = 1; back <= clips; ++back) {
        const std::uint32_t outer = clips_[my_clips - back].outer;
        if (outer != kNoClip) clips = std::max(clips, my_clips - outer);
    }
    if (clips > their_clips) return 0;
    const auto depth_of = [](const Sizes& depths, Kind kind) {
        return depths[static_cast<std::size_t>(kind)];
    };
    const auto same_last = [](const auto& mine, const auto& theirs, std::uint32_t depth,
                              const auto& same) {
        for (std::uint32_t back = 1; back <= depth; ++back) {
            if (!same(mine[mine.size() - back], theirs[theirs.size() - back])) return false;
        }
        return true;
    };
    const auto last_bytes = [](const auto& mine, const auto& theirs, std::uint32_t depth) {
        using T = typename std::remove_cvref_t<decltype(mine)>::value_type;
        return same_bytes<T>(std::span<const T>(mine).last(depth),
                             std::span<const T>(theirs).last(depth));
    };
    const auto equal = [](const auto& x, const auto& y) { return x == y; };
    const auto same_clip = [&](const ClipNode& x, const ClipNode& y) {
        const bool outer_alike =
            x.outer == kNoClip ? y.outer == kNoClip
                               : y.outer != kNoClip && my_clips - x.outer == their_clips - y.outer;
        return outer_alike && x.rect == y.rect && x.transform == y.transform;
    };
    const std::uint32_t codes =
        std::max(depth_of(array_depths, Kind::Fill), depth_of(array_depths, Kind::Stroke));
    const std::uint32_t strokes =
        std::max(depth_of(style_depths, Kind::Stroke), depth_of(style_depths, Kind::Lines));
    const bool alike =
        same_last(states_, other.states_, states, equal) &&
        same_last(clips_, other.clips_, clips, same_clip) &&
        last_bytes(path_codes_, other.path_codes_, codes) &&
        last_bytes(lines_, other.lines_, depth_of(array_depths, Kind::Lines)) &&
        last_bytes(places_, other.places_, depth_of(array_depths, Kind::Stamps)) &&
        same_last(paints_, other.paints_, depth_of(style_depths, Kind::Fill), equal) &&
        same_last(strokes_, other.strokes_, strokes, equal) &&
        same_last(texts_, other.texts_, depth_of(style_depths, Kind::Text), equal) &&
        same_last(stamps_, other.stamps_, depth_of(style_depths, Kind::Stamps), equal) &&
        same_last(paragraphs_, other.paragraphs_, depth_of(style_depths, Kind::Paragraph),
                  same_paragraph);
    return alike ? count : 0;
}

bool same_command(const DrawList& a, std::size_t i, const DrawList& b, std::size_t j) {
    return Comparer(a, b).same(i, j);
}

Damage damage_between(const DrawList& before, const DrawList& after, const Measure& measure) {
    Comparer compare(before, after);
    const std::size_t old_size = before.size();
    const std::size_t now_size = after.size();
    const std::size_t shorter = std::min(old_size, now_size);
    std::size_t head = before.same_start(after);
    while (head < shorter && compare.same(head, head))
        ++head;
    std::size_t tail = before.same_end(after, shorter - head);
    while (tail < shorter - head && compare.same(old_size - 1 - tail, now_size - 1 - tail))
        ++tail;
    const std::size_t old_end = old_size - tail;
    const std::size_t now_end = now_size - tail;
    Damage damage;
    const auto add = [&](const DrawList& list, std::size_t index) {
        if (const std::optional<Reach>& reach = list.reach(index, measure)) {
            damage.rects.push_back(damage_rect(reach->ink));
        }
    };
    for (std::size_t i = head; i < std::max(old_end, now_end); ++i) {
        const bool in_old = i < old_end;
        const bool in_now = i < now_end;
        if (in_old && in_now && compare.same(i, i)) continue;
        if (in_old) add(before, i);
        if (in_now) add(after, i);
        if (damage.rects.size() > kMaxDamageRects) return {.rects = {}, .whole = true};
    }
    return damage;
}

} // namespace tarvex_toolkit::canvas::detail
