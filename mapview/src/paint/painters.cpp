/*
 * Turns an area's rooms, exits, labels and shapes into strokes, fills, stamps and text on a canvas
 * frame, working in map units with y growing south. `RegionItems::gather` sorts what lies in a
 * region by level; `draw_rooms` then stamps rooms grouped by colour, while `draw_exits` sends each
 * exit through `put_exit` into a `Batch`, which reaches the frame at its flush. The length from
 * `line_hidden_in_rooms` is meant for `draw_exits`, which leaves out line ends that the rooms
 * cover. Single-item calls such as `draw_exit` share the same code with gathering switched off.
 * Scratch lists, fixed paths and font metrics are kept between calls in static or thread-local
 * storage.
 */
#include "paint/painters.hpp"

#include "controls/painting.hpp"
#include "variant/overloaded.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace tarvex_mapview::paint {

namespace {

using element::Alignment;
using element::Point;
using map::Direction;

// Half a room's side in map units: rooms one unit apart leave half a unit of clear space between
// their boxes.
constexpr float kRoomHalf = 0.25F;
// Distance of a corner mark from the room's centre on each axis. With a half size of 0.08 the mark
// spans 0.26 to 0.42, just outside the box edge at 0.25.
constexpr float kCornerOffset = 0.34F;
constexpr float kMarkerHalf = 0.08F;
// Length of a link's first leg, measured from the room's centre, so 0.15 of it shows beyond the
// box. Facing stubs of rooms one unit apart leave a gap of 0.2.
constexpr float kStub = 0.4F;
constexpr element::Color kSecretDiamond{201.0F / 255, 164.0F / 255, 92.0F / 255, 1};
constexpr element::Color kPlayerBlue{0, 0, 1, 1};
constexpr element::Color kDefaultLabelText{200.0F / 255, 200.0F / 255, 200.0F / 255, 1};
constexpr float kSecretAlpha = 0.6F;

// NaN is tested first because `std::clamp` would hand it back: both of its comparisons are false
// for NaN.
float clamp01(float value) { return std::isnan(value) ? 0.0F : std::clamp(value, 0.0F, 1.0F); }

// Scales the colour's own alpha instead of replacing it: alpha 0.5 with factor 0.5 gives 0.25. The
// clamp keeps a factor above 1 from passing full opacity.
element::Color with_alpha(element::Color color, float factor) {
    color.a = clamp01(color.a * factor);
    return color;
}

element::Color from_rgba(const map::RgbaColor& color, float factor) {
    return with_alpha({color.red, color.green, color.blue, color.alpha}, factor);
}

// Gives nothing when the text is no colour, leaving the fallback to the caller: `draw_label` then
// omits the background, while `label_text` uses its default colour.
std::optional<element::Color> parsed(std::string_view text, float factor) {
    const std::optional<map::RgbaColor> color = map::parse_color(text);
    if (!color) return std::nullopt;
    return from_rgba(*color, factor);
}

Point operator+(Point p, element::Vector v) { return {p.x + v.x, p.y + v.y}; }
Point operator-(Point p, element::Vector v) { return {p.x - v.x, p.y - v.y}; }
element::Vector operator*(float k, element::Vector v) { return {k * v.x, k * v.y}; }

/// Both in one plain colour, and alike.
bool same_stroke(const canvas::Stroke& a, const canvas::Stroke& b) {
    // A gradient on either side yields a null pointer here, so gradient strokes never match, not
    // even two equal ones.
    const auto* colour_a = std::get_if<element::Color>(&a.paint);
    const auto* colour_b = std::get_if<element::Color>(&b.paint);
    return colour_a != nullptr && colour_b != nullptr && *colour_a == *colour_b &&
           a.width == b.width && a.cap == b.cap && a.join == b.join && a.dash == b.dash &&
           a.dash_offset == b.dash_offset;
}

/// `b` lies on the way from `a` on to `c`, so a solid line from `a` to `c` covers both legs.
bool runs_on(Point a, Point b, Point c) {
    const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    // The cross product measures the sideways bend and the dot product tells forward from back.
    // For (0,0), (0.4,0), (0.6,0) they are 0 and 0.08, so the legs join; with (0.2,0) as the last
    // point the dot product is -0.08 and they do not.
    const float cross = ux * vy - uy * vx;
    const float dot = ux * vx + uy * vy;
    // The tolerance grows with both legs' lengths, so it limits the angle and not a distance. A
    // leg of zero length gives 0 <= 0 and counts as running on.
    return dot >= 0 &&
           std::abs(cross) <= 1e-4F * (std::abs(ux) + std::abs(uy)) * (std::abs(vx) + std::abs(vy));
}

/// A triangle pointing north when `up`, around the origin.
const canvas::Path& marker_path(bool up) {
    // `e` is the tip's y and the base lies at `-e`. A negative `e` therefore puts the tip north,
    // as y grows south.
    static const auto make = [](float e) {
        return canvas::Path::polygon({{0, e}, {-kMarkerHalf, -e}, {kMarkerHalf, -e}});
    };
    // Built once and returned by reference, since `Batch::mark` tells paths apart by address; a
    // path made anew for each call would never find its group.
    static const canvas::Path kUp = make(-kMarkerHalf);
    static const canvas::Path kDown = make(kMarkerHalf);
    return up ? kUp : kDown;
}

/// The dot at the end of a link to another area, around the origin.
const canvas::Path& dot_path() {
    static const canvas::Path kDot = canvas::Path::circle({0, 0}, 0.075F);
    return kDot;
}

// Declared ahead because `Batch::exit_stroke` calls it before its definition.
canvas::Stroke main_stroke(const maps::model::ExitEntry& entry, float alpha, bool editor);

/// What one draw's exits put down, gathered by look and drawn a look at a time: thousands of
/// separate strokes cost the painter far more than one call each. Without `gather` each
/// piece is drawn at once.
class Batch {
public:
    /// `hidden`: as for `draw_exits`.
    Batch(canvas::Frame& frame, bool gather, float hidden = 0)
        : frame_(frame), gather_(gather), hidden_(hidden) {}
    // No copies: `last_look_` points into this object's own `looks_`, and a copy's destructor
    // would flush the storage shared by the thread.
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Puts down whatever is still gathered. After an explicit `flush` this finds nothing left to
    // draw.
    ~Batch() { flush(); }

    // For pieces that are not gathered, such as text, loops and arrowheads. In a gathering batch
    // they reach the frame before the gathered lines and marks, and so lie beneath them.
    canvas::Frame& frame() { return frame_; }
    float hidden() const { return hidden_; }

    /// `main_stroke` of `entry`, made once per look: a draw strokes thousands alike.
    const canvas::Stroke& exit_stroke(const maps::model::ExitEntry& entry, float alpha,
                                      bool editor) {
        // Secrecy changes the stroke only in the editor, so elsewhere secret and ordinary exits
        // share one look.
        const bool secret = editor && entry.secret;
        const auto is = [&](const Look& look) {
            return look.style == entry.style && look.secret == secret && look.alpha == alpha &&
                   look.editor == editor;
        };
        // Mostly the look of the exit before.
        if (last_look_ != nullptr && is(*last_look_)) return last_look_->stroke;
        for (const Look& look : looks_) {
            if (is(look)) {
                last_look_ = &look;
                return look.stroke;
            }
        }
        // Growing a deque at its end leaves its elements where they are, so strokes returned
        // earlier stay valid for the batch's lifetime.
        last_look_ = &looks_.emplace_back(
            Look{entry.style, secret, alpha, editor, main_stroke(entry, alpha, editor)});
        return last_look_->stroke;
    }

    /// Strokes through `points`; a solid stroke's legs that run on in one line become one.
    void polyline(std::initializer_list<Point> points, const canvas::Stroke& stroke) {
        if (points.size() < 2) return;
        const Point* p = points.begin();
        Point from = p[0];
        for (std::size_t i = 1; i < points.size(); ++i) {
            const bool last = i + 1 == points.size();
            // The middle point is skipped and `from` stays put, so the next leg starts further
            // back. Points at x 0, 0.4, 0.6 and 1 on one row become a single line from 0 to 1.
            // Dashed strokes keep their legs, because joining them would shift the pattern.
            if (!last && stroke.dash.empty() && runs_on(from, p[i], p[i + 1])) continue;
            line(from, p[i], stroke);
            from = p[i];
        }
    }

    void line(Point from, Point to, const canvas::Stroke& stroke) {
        // A gradient belongs to one line's own ends and cannot be grouped, so such a stroke is
        // drawn at once even when gathering.
        if (!gather_ || !std::holds_alternative<element::Color>(stroke.paint)) {
            frame_.stroke(canvas::Path::line(from, to), stroke);
            return;
        }
        // Mostly the same look as the line before.
        if (&stroke != last_stroke_) {
            last_group_ = group_of(stroke);
            last_stroke_ = &stroke;
        }
        // The group is remembered by index, not by pointer, because `group_of` may grow the vector
        // and move its elements.
        storage().lines[last_group_].lines.push_back({from, to});
    }

    void marker(Point at, bool up, float alpha) { mark(marker_path(up), at, alpha); }

    /// The dot that ends a link to another area.
    void dot(Point at, float alpha) { mark(dot_path(), at, alpha); }

    void flush() {
        // A batch that does not gather must leave the shared storage alone; it has put nothing
        // there.
        if (!gather_) return;
        Storage& store = storage();
        // Lines go down before marks, so that triangles and dots lie on top of every gathered
        // line.
        for (std::size_t i = 0; i < store.used; ++i) {
            frame_.stroke_lines(store.lines[i].lines, store.lines[i].stroke);
            // Clearing keeps the list's capacity, and `group_of` counts on finding the lists of
            // retired groups empty.
            store.lines[i].lines.clear();
        }
        store.used = 0;
        // `last_group_` names a group that no longer counts as used. Without this reset, a further
        // line with the same stroke would be added there and missed by the next flush.
        last_stroke_ = nullptr;
        for (const Markers& group : store.markers) {
            frame_.draw_stamps({.path = *group.path, .fill = group.color}, group.at);
        }
        store.markers.clear();
    }

private:
    /// A grey mark of `path` (one of the few kept ones) at `at`, stamped.
    void mark(const canvas::Path& path, Point at, float alpha) {
        const element::Color color = with_alpha(kExitGrey, alpha);
        if (!gather_) {
            frame_.draw_stamps({.path = path, .fill = color}, std::span(&at, 1));
            return;
        }
        for (Markers& group : storage().markers) {
            // Paths are compared by address, which works for the static ones from `marker_path`
            // and `dot_path`. Alpha is part of the colour, so the dimmer marks of secret exits
            // form a group of their own.
            if (group.path == &path && group.color == color) {
                group.at.push_back(at);
                return;
            }
        }
        storage().markers.push_back({&path, color, {at}});
    }

    struct Lines {
        canvas::Stroke stroke;
        std::vector<canvas::Line> lines;
    };
    struct Markers {
        const canvas::Path* path = nullptr;
        element::Color color;
        std::vector<Point> at;
    };
    /// Kept from draw to draw, so the lists keep their room.
    struct Storage {
        std::vector<Lines> lines;
        // Number of leading entries of `lines` in use by the current draw. Later entries are
        // leftovers with a stale stroke and an empty list, waiting to be taken again.
        std::size_t used = 0;
        std::vector<Markers> markers;
    };
    // One store per thread, shared by all batches on it. Two gathering batches alive at once would
    // mix their pieces, so the first must be flushed before another starts gathering.
    static Storage& storage() {
        thread_local Storage store;
        return store;
    }

    // Index of the group with this stroke, taking a new one if there is none. After a draw with
    // three looks, a draw needing two reuses the first two entries and allocates no group.
    std::size_t group_of(const canvas::Stroke& stroke) {
        Storage& store = storage();
        for (std::size_t i = 0; i < store.used; ++i) {
            if (same_stroke(store.lines[i].stroke, stroke)) return i;
        }
        if (store.used == store.lines.size()) store.lines.emplace_back();
        // A reused entry still carries the stroke of an earlier draw, so it has to be overwritten
        // before `used` makes it count.
        store.lines[store.used].stroke = stroke;
        return store.used++;
    }

    // The first four members are the key `exit_stroke` searches by; `stroke` is the result
    // `main_stroke` gave for them.
    struct Look {
        map::ExitStyle style;
        bool secret;
        float alpha;
        bool editor;
        canvas::Stroke stroke;
    };

    canvas::Frame& frame_;
    bool gather_;
    float hidden_;
    /// Stable addresses: `line` knows a look by its stroke's.
    std::deque<Look> looks_;
    const Look* last_look_ = nullptr;
    const canvas::Stroke* last_stroke_ = nullptr;
    std::size_t last_group_ = 0;
};

/// The unit-grid vector of a compass direction; none for the others. A table: every exit
/// of a draw asks.
std::optional<element::Vector> compass_vector(Direction direction) {
    struct Entry {
        bool compass;
        element::Vector v;
    };
    // Indexed by the numeric value of `Direction`, so the rows must stay in the enum's order.
    // Diagonals are one step on both axes, not unit length: 0.4 times (1,-1) ends at (0.4,-0.4).
    static constexpr Entry kVectors[] = {
        {true, {0, -1}}, {true, {1, 0}},  {true, {0, 1}},   {true, {-1, 0}}, {false, {}},
        {false, {}},     {true, {1, -1}}, {true, {-1, -1}}, {true, {1, 1}},  {true, {-1, 1}},
    };
    const auto at = static_cast<std::size_t>(direction);
    // Values beyond the table are treated like the rows without a vector.
    if (at >= std::size(kVectors) || !kVectors[at].compass) return std::nullopt;
    return kVectors[at].v;
}

bool is_cardinal(Direction direction) {
    return direction == Direction::North || direction == Direction::East ||
           direction == Direction::South || direction == Direction::West;
}

canvas::Stroke solid(element::Color color, float width) {
    return {.paint = color,
            .width = width,
            .cap = canvas::LineCap::Butt,
            .join = canvas::LineJoin::Round};
}

// Builds an exit's stroke from its style. Secret exits get a dash of their own only in the editor,
// and only where the style has not already set one.
canvas::Stroke main_stroke(const maps::model::ExitEntry& entry, float alpha, bool editor) {
    canvas::Stroke stroke = solid(with_alpha(kExitGrey, alpha), 1);
    switch (entry.style) {
    case map::ExitStyle::Dashed:
        stroke.dash = {0.16F, 0.1F};
        break;
    case map::ExitStyle::Dotted:
        stroke.dash = {0.02F, 0.1F};
        // Round caps extend each very short dash at both ends, which turns it into a dot.
        stroke.cap = canvas::LineCap::Round;
        break;
    default:
        if (editor && entry.secret) stroke.dash = {0.12F, 0.08F};
        break;
    }
    return stroke;
}

canvas::Text exit_text(std::string content, Point at, float size, float alpha, Alignment x,
                       Alignment y) {
    return {.content = std::move(content),
            .position = at,
            .color = with_alpha(kExitGrey, alpha),
            .size = size,
            .line_height = element::LineHeight::relative(1.2),
            .font = element::Font::with_family("sans-serif"),
            .align_x = x,
            .align_y = y};
}

/// Where an exit's text sits against its end point.
std::pair<Alignment, Alignment> text_alignment(Direction direction) {
    // The text grows away from the room: for a northern exit its bottom edge sits on the point,
    // for an eastern one its left edge.
    switch (direction) {
    case Direction::North:
    case Direction::Up:
        return {Alignment::Center, Alignment::End};
    case Direction::East:
        return {Alignment::Start, Alignment::Center};
    case Direction::West:
        return {Alignment::End, Alignment::Center};
    case Direction::Northeast:
        return {Alignment::Start, Alignment::End};
    case Direction::Northwest:
        return {Alignment::End, Alignment::End};
    case Direction::Southeast:
        return {Alignment::Start, Alignment::Start};
    case Direction::Southwest:
        return {Alignment::End, Alignment::Start};
    // South, Down and the remaining directions hang below the point, which agrees with the
    // downward fallback of `link_vector`.
    default:
        return {Alignment::Center, Alignment::Start};
    }
}

/// The direction an exit to another area or an unknown place points its link.
element::Vector link_vector(Direction direction) {
    if (direction == Direction::Up) return {0, -1};
    if (direction != Direction::South && direction != Direction::Down) {
        if (auto v = compass_vector(direction)) return *v;
    }
    // South and Down skip the table and end here, as does any direction that has no compass
    // vector.
    return {0, 1};
}

element::Vector loop_offset(Direction direction) {
    // 0.4 divided by the square root of 2, so diagonal loops sit as far from the room's centre as
    // the others. A loop of radius 0.15 centred 0.4 away in a cardinal direction just touches the
    // box edge at 0.25.
    constexpr float kDiagonal = 0.28284F;
    switch (direction) {
    case Direction::East:
        return {kStub, 0};
    case Direction::South:
        return {0, kStub};
    case Direction::West:
        return {-kStub, 0};
    case Direction::Northeast:
        return {kDiagonal, -kDiagonal};
    case Direction::Northwest:
        return {-kDiagonal, -kDiagonal};
    case Direction::Southeast:
        return {kDiagonal, kDiagonal};
    case Direction::Southwest:
        return {-kDiagonal, kDiagonal};
    default:
        return {0, -kStub};
    }
}

// Up goes to the top right corner and down to the bottom left, so a room with both shows them
// apart. The top left stays free for the secret diamond.
void draw_corner_marker(Batch& batch, Point at, bool up, float alpha) {
    if (up) {
        batch.marker({at.x + kCornerOffset, at.y - kCornerOffset}, true, alpha);
    } else {
        batch.marker({at.x - kCornerOffset, at.y + kCornerOffset}, false, alpha);
    }
}

void draw_arrowhead(canvas::Frame& frame, Point from, Point tip, element::Color color) {
    frame.push();
    // The origin moves to the tip before turning, so the rotation pivots on the tip and the fixed
    // triangle trails 0.1 behind it. For a line from (0,0) to (0,1) the angle is 90 degrees and
    // the head points south. Push and pop keep this from affecting later drawing.
    frame.translate({tip.x, tip.y});
    frame.rotate(std::atan2(tip.y - from.y, tip.x - from.x));
    frame.fill(canvas::Path::polygon({{0, 0}, {-0.1F, 0.1F}, {-0.1F, -0.1F}}), color);
    frame.pop();
}

/// Sets `v` to the unit vector of a cardinal `direction`; whether it is one. Plain values
/// rather than an optional: every line of a draw asks, and the optional's flag was stored
/// and read back at a size that stalled each call.
bool cardinal_vector(Direction direction, element::Vector& v) {
    switch (direction) {
    case Direction::North:
        v = {0, -1};
        return true;
    case Direction::East:
        v = {1, 0};
        return true;
    case Direction::South:
        v = {0, 1};
        return true;
    case Direction::West:
        v = {-1, 0};
        return true;
    // `v` is left as it was; `draw_same_level` starts with zero vectors, so its stub end then
    // equals the room's centre.
    default:
        return false;
    }
}

// Draws a link as up to three legs: a stub out of the source, a straight run, and a stub into the
// destination. Only cardinal directions have stubs; for others the run starts or ends at the
// centre. A one-way link stops short of the destination and gets an arrowhead.
void draw_same_level(Batch& batch, const maps::model::ExitEntry& entry,
                     const maps::model::ExitEntry::SameLevel& to, const canvas::Stroke& stroke,
                     float marker_alpha) {
    const Point source{entry.from_x, entry.from_y};
    const Point dest{to.to_x, to.to_y};
    element::Vector source_way{};
    element::Vector dest_way{};
    const bool has_s = cardinal_vector(entry.from_direction, source_way);
    const bool has_t = cardinal_vector(to.to_direction, dest_way);
    const Point s = source + kStub * source_way;
    const Point t = dest + kStub * dest_way;
    // A stub exit shows only its short leg, plus the far room's own leg when two-way. If the
    // source direction is not cardinal there is no such leg, and the link is drawn in full below.
    if (entry.style == map::ExitStyle::Stub && has_s) {
        batch.line(source, s, stroke);
        if (entry.two_way && has_t) batch.line(dest, t, stroke);
        return;
    }
    // The usual two-way link between neighbours in line: one segment from centre to centre.
    if (entry.two_way && has_s && has_t && stroke.dash.empty() && runs_on(source, s, t) &&
        runs_on(s, t, dest)) {
        // Its ends under the rooms' opaque middles are left out: the rooms paint over them.
        const float hidden = batch.hidden();
        const float dx = dest.x - source.x, dy = dest.y - source.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The line must be longer than both cuts together, or its ends would swap sides. The test
        // also keeps a zero length out of the division. With centres one unit apart and `hidden`
        // 0.2, the line runs from 0.2 to 0.8.
        if (hidden > 0 && length > 2 * hidden) {
            const element::Vector in{hidden * dx / length, hidden * dy / length};
            batch.line(source + in, dest - in, stroke);
            return;
        }
        batch.line(source, dest, stroke);
        return;
    }
    const Point start = has_s ? s : source;
    // A one-way link ends on a box slightly larger than the room, so the arrowhead stays visible.
    // Going east from (0,0) to (1,0), the run starts at x 0.4 and ends at 0.6875.
    const Point end = entry.two_way ? (has_t ? t : dest) : clip_to_room_box(start, dest);
    // A dash pattern starts again at each leg's first end, so only solid legs are joined.
    if (entry.two_way && has_s && has_t && stroke.dash.empty()) {
        batch.polyline({source, s, t, dest}, stroke);
        return;
    }
    if (has_s) {
        batch.polyline({source, s, end}, stroke);
    } else {
        batch.line(start, end, stroke);
    }
    // Drawn from the centre outwards like the source's leg, so a dash pattern starts at the room
    // on both sides.
    if (has_t) batch.line(dest, t, stroke);
    if (!entry.two_way) {
        // The head points along the last run from `start` to `end`, not along the exit's own
        // direction, and takes the marker's alpha, which is lower for secret exits in the editor.
        draw_arrowhead(batch.frame(), start, end, with_alpha(kExitGrey, marker_alpha));
    }
}

// Shows an exit to another level as a fading line or as a triangle. A ghost, or a direction
// without a suitable line, gets only the triangle.
void draw_level_change(Batch& batch, const maps::model::ExitEntry& entry,
                       const maps::model::ExitEntry::LevelChange& to, float alpha, bool editor,
                       bool ghost, float marker_alpha) {
    const Point source{entry.from_x, entry.from_y};
    // A higher level number counts as up. The exit's direction decides only when both levels are
    // equal.
    const bool up = to.to_level > entry.from_level ||
                    (to.to_level == entry.from_level && entry.from_direction == Direction::Up);
    if (ghost) {
        draw_corner_marker(batch, source, up, marker_alpha);
        return;
    }
    const std::optional<element::Vector> d = compass_vector(entry.from_direction);
    if (entry.style == map::ExitStyle::Stub) {
        if (!d) {
            draw_corner_marker(batch, source, up, marker_alpha);
            return;
        }
        // For a diagonal this gives the same offsets as a corner marker, since both coordinates
        // are scaled: (1,-1) becomes (0.34,-0.34).
        batch.marker(source + kCornerOffset * *d, up, marker_alpha);
        return;
    }
    // From here on `d` holds a vector, because all four cardinal directions have one in the table.
    if (!is_cardinal(entry.from_direction)) {
        draw_corner_marker(batch, source, up, marker_alpha);
        return;
    }
    // The line runs from the room's edge to half a unit beyond it: for an eastern exit of a room
    // at (2,3), from (2.25,3) to (2.75,3).
    const Point from = source + 0.25F * *d;
    const Point to_end = source + 0.75F * *d;
    // A stroke of its own and not the batch's shared one, because the gradient is tied to this
    // exit's end points.
    canvas::Stroke stroke = main_stroke(entry, alpha, editor);
    stroke.paint = canvas::Gradient{
        .start = from,
        .end = to_end,
        .stops = {{0, with_alpha(kExitGrey, alpha)}, {1, with_alpha(kExitGrey, 0.4F * alpha)}}};
    batch.line(from, to_end, stroke);
}

/// One exit onto `batch`.
void put_exit(Batch& batch, const maps::model::AreaMap& loaded, const maps::model::ExitEntry& entry,
              float alpha, bool editor, bool ghost);

} // namespace

namespace {

/// A room's box and border around the origin.
canvas::Stamp room_stamp(element::Color fill, float alpha) {
    // Centred on the origin and built once; each stamp supplies the room's position, so all rooms
    // share the path.
    static const canvas::Path kBox = canvas::Path::rounded_rectangle(
        {-kRoomHalf, -kRoomHalf, 2 * kRoomHalf, 2 * kRoomHalf}, element::Radius::all(0.1));
    return {.path = kBox,
            .fill = fill,
            .outline = solid(with_alpha(element::Color::black(), 0.1F * alpha), 2)};
}

canvas::Stamp secret_stamp(float alpha) {
    static const canvas::Path kDiamond = canvas::Path::polygon(
        {{0, -kMarkerHalf}, {kMarkerHalf, 0}, {0, kMarkerHalf}, {-kMarkerHalf, 0}});
    return {.path = kDiamond, .fill = with_alpha(kSecretDiamond, alpha)};
}

Point secret_mark_at(Point room) { return {room.x - kCornerOffset, room.y - kCornerOffset}; }

} // namespace

void draw_room(canvas::Frame& frame, const maps::model::IndexedRoom& room, float alpha,
               bool editor) {
    const Point at{room.x, room.y};
    // `draw_stamps` takes a list of positions, so the single point is passed as a span of one.
    frame.draw_stamps(room_stamp(from_rgba(room.rgba(), alpha), alpha), std::span(&at, 1));
    if (editor && room.is_secret) {
        const Point mark = secret_mark_at(at);
        frame.draw_stamps(secret_stamp(alpha), std::span(&mark, 1));
    }
}

void draw_player_marker(canvas::Frame& frame, float x, float y, float alpha) {
    frame.fill(canvas::Path::circle({x, y}, 0.125F), with_alpha(kPlayerBlue, alpha));
}

void draw_level_marker(canvas::Frame& frame, float x, float y, bool up, float alpha) {
    // Not gathering, so the triangle is drawn within the call and the temporary's flush leaves the
    // thread's storage untouched.
    Batch(frame, false).marker({x, y}, up, alpha);
}

namespace {

// The label's text, placed as `draw_label` draws it.
canvas::Text label_text(const map::Label& label, float effective) {
    // `position` is the point of the label's box that the text is held by, and the alignments say
    // which side of the text sits there. A right-aligned label with x 2 and width 3 is anchored at
    // 5 and its text ends there.
    canvas::Text text{.content = label.text};
    switch (label.horizontal_alignment) {
    case map::LabelHorizontalAlign::Left:
        text.position.x = label.x;
        text.align_x = Alignment::Start;
        break;
    case map::LabelHorizontalAlign::Center:
        text.position.x = label.x + label.width / 2;
        text.align_x = Alignment::Center;
        break;
    case map::LabelHorizontalAlign::Right:
        text.position.x = label.x + label.width;
        text.align_x = Alignment::End;
        break;
    }
    switch (label.vertical_alignment) {
    case map::LabelVerticalAlign::Top:
        text.position.y = label.y;
        text.align_y = Alignment::Start;
        break;
    case map::LabelVerticalAlign::Center:
        text.position.y = label.y + label.height / 2;
        text.align_y = Alignment::Center;
        break;
    case map::LabelVerticalAlign::Bottom:
        text.position.y = label.y + label.height;
        text.align_y = Alignment::End;
        break;
    }
    // Text in an unreadable colour is still drawn, in the default grey.
    text.color = parsed(label.color, effective).value_or(with_alpha(kDefaultLabelText, effective));
    // Font sizes become map units at forty to one: size 20 gives text 0.5 units high.
    text.size = static_cast<float>(label.font_size) / 40;
    text.line_height = element::LineHeight::relative(1.2);
    text.font = element::Font::with_family("sans-serif");
    text.font.weight = label_font_weight(label.font_weight);
    return text;
}

// Labels are a fraction of a unit high: measured at this many pixels, then scaled, so that
// hinting at a tiny size does not distort the widths.
constexpr int kMeasurePixels = 100;

// The metrics a label's font is measured with. A whole area's labels may be selected and
// outlined every frame, and making a font's metrics costs more than measuring with them: kept
// per font until the program's font changes. GUI thread only.
const QFontMetricsF& label_metrics(const element::Font& font) {
    struct Kept {
        element::Font font;
        QFontMetricsF metrics;
    };
    static QFont base;
    static std::vector<Kept> kept;
    // The kept metrics were made from the old base font, so a change of the program's font makes
    // all of them stale.
    if (const QFont now = QGuiApplication::font(); !(now == base)) {
        base = now;
        kept.clear();
    }
    for (const Kept& entry : kept) {
        if (entry.font == font) return entry.metrics;
    }
    QFont made = tarvex_toolkit::controls::font_for(base, font, std::nullopt);
    // Every font is measured at the same pixel size, which is why a label's size need not be part
    // of the lookup.
    made.setPixelSize(kMeasurePixels);
    // The reference points into a vector that a later call may grow or clear, so use it before
    // calling again and do not store it.
    return kept.emplace_back(Kept{font, QFontMetricsF(made)}).metrics;
}

} // namespace

void draw_label(canvas::Frame& frame, const map::Label& label, float alpha, bool editor) {
    // Secret labels are dimmed to 0.6 of the given alpha in the editor only; the background and
    // the text share the result.
    const float effective = editor && label.is_secret ? alpha * kSecretAlpha : alpha;
    if (auto background = parsed(label.background_color, effective)) {
        frame.fill(canvas::Path::rectangle({label.x, label.y, label.width, label.height}),
                   *background);
    }
    frame.fill_text(label_text(label, effective));
}

// Measures the text itself, which may be larger or smaller than the label's own rectangle,
// starting from the same `label_text` that drawing uses. The alpha passed there has no bearing on
// the size.
element::Rectangle label_text_box(const map::Label& label) {
    const canvas::Text text = label_text(label, 1);
    // Without text or a positive size there is nothing to measure; the result is an empty box at
    // the anchor point.
    if (!(text.size > 0) || text.content.empty()) return {text.position.x, text.position.y, 0, 0};
    const QFontMetricsF& metrics = label_metrics(text.font);
    // Turns measured pixels into map units. At size 0.5 the factor is 0.005, so a line measured at
    // 300 pixels is 1.5 units wide.
    const double scale = static_cast<double>(text.size) / kMeasurePixels;
    const double line = text.line_height.to_pixels(text.size);
    // Empty lines are kept by the split, so blank and trailing lines add to the height.
    const QStringList lines = QString::fromStdString(text.content).split(QLatin1Char('\n'));
    double width = 0;
    for (const QString& content : lines)
        width = std::max(width, metrics.horizontalAdvance(content) * scale);
    double left = text.position.x;
    if (text.align_x == Alignment::Center) left -= width / 2;
    if (text.align_x == Alignment::End) left -= width;
    const double total = line * static_cast<double>(lines.size());
    double top = text.position.y;
    if (text.align_y == Alignment::Center) top -= total / 2;
    if (text.align_y == Alignment::End) top -= total;
    // Each line's glyph box is centred on its line, and is taller than it in a tall font.
    const double glyphs = metrics.height() * scale;
    // With a line height of 0.6, glyphs 0.7 high and two lines, the top moves up by 0.05 and the
    // height becomes 1.2 - 0.6 + 0.7 = 1.3, covering the overhang at both ends.
    top += (line - glyphs) / 2;
    const double height = total - line + std::max(glyphs, line);
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
            static_cast<float>(height)};
}

element::FontWeight label_font_weight(std::int32_t weight) {
    using W = element::FontWeight;
    // Limits lie halfway between the hundreds and must ascend, since the first one above the
    // weight wins. 400 passes 150, 250 and 350 and stops at 450, giving Normal; zero and negative
    // weights give Thin, and 850 and above give Black.
    constexpr std::pair<std::int32_t, W> kBelow[] = {
        {150, W::Thin},   {250, W::ExtraLight}, {350, W::Light}, {450, W::Normal},
        {550, W::Medium}, {650, W::Semibold},   {750, W::Bold},  {850, W::ExtraBold}};
    for (const auto& [limit, named] : kBelow) {
        if (weight < limit) return named;
    }
    return W::Black;
}

void draw_shape(canvas::Frame& frame, const map::Shape& shape, float alpha, bool editor) {
    const float effective = editor && shape.is_secret ? alpha * kSecretAlpha : alpha;
    // Drawn as a stamp from its corner: areas repeat a few shapes of one size many times.
    const element::Rectangle box{0, 0, shape.width, shape.height};
    canvas::Stamp stamp{.path = shape.shape_type == map::ShapeType::RoundedRectangle
                                    ? canvas::Path::rounded_rectangle(
                                          box, element::Radius::all(shape.border_radius))
                                    : canvas::Path::rectangle(box)};
    if (shape.background_color) {
        // An absent or unreadable colour leaves the stamp's default fill in place.
        if (auto fill = parsed(*shape.background_color, effective)) stamp.fill = *fill;
    }
    // An outline needs a positive width, a colour, and a colour text that can be read.
    if (shape.stroke_width > 0 && shape.stroke_color) {
        if (auto color = parsed(*shape.stroke_color, effective)) {
            stamp.outline = solid(*color, shape.stroke_width);
        }
    }
    // Nothing is sent to the frame when neither a fill nor an outline would show.
    if (!(stamp.fill.a > 0) && !stamp.outline) return;
    const Point at{shape.x, shape.y};
    frame.draw_stamps(stamp, std::span(&at, 1));
}

void draw_exit(canvas::Frame& frame, const maps::model::AreaMap& loaded,
               const maps::model::ExitEntry& entry, float alpha, bool editor, bool ghost) {
    // Draws at once, and with no hidden length, so straight links run the whole way from centre to
    // centre.
    Batch batch(frame, false);
    put_exit(batch, loaded, entry, alpha, editor, ghost);
}

namespace {

// Chooses the drawing by the kind of destination. Lines, triangles and dots go through the batch;
// loops, text and arrowheads go straight to the frame.
void put_exit(Batch& batch, const maps::model::AreaMap& loaded, const maps::model::ExitEntry& entry,
              float alpha, bool editor, bool ghost) {
    using Entry = maps::model::ExitEntry;
    canvas::Frame& frame = batch.frame();
    using tarvex_platform::variant::Overloaded;
    const Point source{entry.from_x, entry.from_y};
    const canvas::Stroke& stroke = batch.exit_stroke(entry, clamp01(alpha), editor);
    // In the editor a secret exit's marks and text are dimmed to 0.6 of the alpha. Its line keeps
    // the full alpha, as the dash pattern already sets it apart.
    const float marker = editor && entry.secret ? kSecretAlpha * alpha : alpha;
    const Direction direction = entry.from_direction;
    std::visit(
        Overloaded{
            [&](const Entry::None&) {
                // An exit without a destination shows a triangle for up or down and a short stub
                // for the cardinal directions. Diagonals and other directions draw nothing.
                if (direction == Direction::Up) {
                    draw_corner_marker(batch, source, true, marker);
                } else if (direction == Direction::Down) {
                    draw_corner_marker(batch, source, false, marker);
                } else if (is_cardinal(direction)) {
                    batch.line(source, source + kStub * *compass_vector(direction), stroke);
                }
            },
            [&](const Entry::SelfLoop&) {
                frame.stroke(canvas::Path::circle(source + loop_offset(direction), 0.15F), stroke);
            },
            [&](const Entry::OtherArea& other) {
                const element::Vector v = link_vector(direction);
                const Point end = source + kStub * v;
                batch.line(source, end, stroke);
                // Stamped: a map's links out are many, and a path's fill costs far more.
                batch.dot(end, clamp01(marker));
                // Both a missing entry and a null one count as an unknown area, so the name is
                // read only from an area that is there.
                const auto found = loaded.find(other.area_id);
                std::string name =
                    found != loaded.end() && found->second ? found->second->name : "(unknown area)";
                const auto [ax, ay] = text_alignment(direction);
                frame.fill_text(
                    exit_text(std::move(name), end + 0.1F * v, 0.375F, clamp01(marker), ax, ay));
            },
            [&](const Entry::Unknown&) {
                const element::Vector v = link_vector(direction);
                const Point end = source + kStub * v;
                canvas::Stroke faint = stroke;
                faint.paint = with_alpha(kExitGrey, clamp01(kSecretAlpha * alpha));
                batch.line(source, end, faint);
                // The dimming multiplies: for a secret exit in the editor `marker` already holds
                // 0.6 of the alpha, so the text ends at 0.36.
                const float text_alpha = clamp01(kSecretAlpha * marker);
                frame.fill_text(
                    exit_text("?", end, 0.3F, text_alpha, Alignment::Center, Alignment::Center));
                const auto [ax, ay] = text_alignment(direction);
                frame.fill_text(
                    exit_text("Unknown map", end + 0.2F * v, 0.375F, text_alpha, ax, ay));
            },
            [&](const Entry::LevelChange& to) {
                // Takes the alpha and not the shared stroke, because it makes its own gradient.
                // This is the one kind of destination for which `ghost` matters.
                draw_level_change(batch, entry, to, clamp01(alpha), editor, ghost, marker);
            },
            [&](const Entry::SameLevel& to) {
                draw_same_level(batch, entry, to, stroke, clamp01(marker));
            },
        },
        entry.destination);
}

} // namespace

// Where the segment from `p` to the room centre `c` first meets a box around the room. The half
// size of 0.3125 leaves 0.0625 clear of the drawn room. If `p` is already inside the box no edge
// is crossed, and the result is `c`.
Point clip_to_room_box(Point p, Point c) {
    constexpr float kHalf = 0.3125F;
    constexpr float kTiny = 1.1920929e-7F;
    const float dx = c.x - p.x;
    const float dy = c.y - p.y;
    // When the points practically coincide there is no direction to clip along.
    if (std::abs(dx) < kTiny && std::abs(dy) < kTiny) return c;
    // Position along the segment, 0 at `p` and 1 at `c`. Each edge may only lower it, so the
    // nearest crossing wins whatever the order of the four tries.
    float t = 1;
    const float left = c.x - kHalf, right = c.x + kHalf, top = c.y - kHalf, bottom = c.y + kHalf;
    const auto try_vertical = [&](float edge_x) {
        // A segment parallel to the edge cannot cross it, and the division below would be by zero.
        if (dx == 0) return;
        const float at = (edge_x - p.x) / dx;
        const float y = p.y + at * dy;
        // The crossing has to lie ahead of `p`, be nearer than the best so far, and fall on the
        // edge itself and not on its extension.
        if (at > 0 && at < t && y >= top && y <= bottom) t = at;
    };
    const auto try_horizontal = [&](float edge_y) {
        if (dy == 0) return;
        const float at = (edge_y - p.y) / dy;
        const float x = p.x + at * dx;
        if (at > 0 && at < t && x >= left && x <= right) t = at;
    };
    try_vertical(left);
    try_vertical(right);
    try_horizontal(top);
    try_horizontal(bottom);
    return {p.x + t * dx, p.y + t * dy};
}

namespace {

/// Whether `tree` has items and `region` holds them all.
template <typename Tree> bool region_covers_tree(const MapRegion& region, const Tree* tree) {
    // A missing or empty tree counts as not covered, so `gather` takes the ordinary region query.
    if (tree == nullptr || tree->empty()) return false;
    const maps::model::MapBox all = tree->bounds();
    namespace bg = boost::geometry;
    return bg::get<bg::min_corner, 0>(all) >= region.min.x &&
           bg::get<bg::min_corner, 1>(all) >= region.min.y &&
           bg::get<bg::max_corner, 0>(all) <= region.max.x &&
           bg::get<bg::max_corner, 1>(all) <= region.max.y;
}

} // namespace

// Refills the per-level lists for levels `first` to `last`, both included. They hold pointers to
// the area's rooms and exits, so the area's data must outlive their use.
void RegionItems::gather(const maps::model::AreaIndex& area, const MapRegion& region,
                         std::int32_t first, std::int32_t last) {
    first_level = first;
    // A reversed range gives zero levels, and then every item is turned away by `slot`.
    const std::size_t levels = last >= first ? static_cast<std::size_t>(last - first) + 1 : 0;
    if (rooms.size() < levels) rooms.resize(levels);
    if (exits.size() < levels) exits.resize(levels);
    // The outer vectors only grow, so lists beyond the current range are emptied as well;
    // otherwise `rooms_of` could return rooms of an earlier, wider range.
    for (auto& list : rooms)
        list.clear();
    for (auto& list : exits)
        list.clear();
    const auto slot = [&](std::int32_t level) -> std::optional<std::size_t> {
        if (level < first || level > last) return std::nullopt;
        return static_cast<std::size_t>(level - first);
    };
    const auto add_room = [&](const maps::model::IndexedRoom& room) {
        if (auto at = slot(room.level)) rooms[*at].push_back(RoomMark::of(room));
    };
    const auto add_exit = [&](const maps::model::ExitEntry& entry) {
        // An exit is filed under the level it leaves from, even when it leads to another.
        if (auto at = slot(entry.from_level)) exits[*at].push_back(&entry);
    };
    // Zoomed out over the whole area every item is in view: the trees hold exactly the lists'
    // items, so the queries are left out, and the rooms come sorted by level from the last
    // draw of the same tree, as reading each room is the dear part.
    if (region_covers_tree(region, area.room_tree.get())) {
        // The tree is remembered weakly, so the cache does not keep an old one alive. An expired
        // pointer locks to null and cannot match the current tree. Colours and positions are
        // copied into the cache, so it notices changed rooms only through a new tree object.
        if (listed_tree_.lock() != area.room_tree) {
            std::vector<const maps::model::IndexedRoom*> sorted;
            sorted.reserve(area.rooms.size());
            for (const maps::model::SharedRoom& room : area.rooms)
                sorted.push_back(room.get());
            // The level lookup below needs this order. Being stable, the sort keeps rooms of one
            // level in the area's own order.
            std::ranges::stable_sort(sorted, {}, &maps::model::IndexedRoom::level);
            listed_.clear();
            listed_levels_.clear();
            for (const maps::model::IndexedRoom* room : sorted) {
                // The two lists run in parallel: entry i of `listed_levels_` is the level of entry
                // i of `listed_`.
                listed_.push_back(RoomMark::of(*room));
                listed_levels_.push_back(room->level);
            }
            listed_tree_ = area.room_tree;
        }
        for (std::size_t at = 0; at < levels; ++at) {
            const auto level = static_cast<std::int32_t>(first + static_cast<std::int64_t>(at));
            // With levels 0, 0, 1, 3, level 1 yields the range from index 2 to 3, while level 2
            // yields an empty range and so an empty list.
            const auto [from, to] = std::ranges::equal_range(listed_levels_, level);
            rooms[at].assign(listed_.begin() + (from - listed_levels_.begin()),
                             listed_.begin() + (to - listed_levels_.begin()));
        }
    } else {
        visit_rooms_in_region(area, region, add_room);
    }
    // Tested apart from the rooms, since the exits' bounds may reach beyond the region when the
    // rooms' do not.
    if (region_covers_tree(region, area.exit_tree.get())) {
        for (const maps::model::ExitEntry& entry : area.exit_entries)
            add_exit(entry);
    } else {
        visit_exits_in_region(area, region, add_exit);
    }
}

// Copies what drawing needs so the room itself need not be read again. The pointer, kept for the
// skip filter, does not own the room.
RoomMark RoomMark::of(const maps::model::IndexedRoom& room) {
    return {{room.x, room.y}, room.rgba(), room.is_secret, &room};
}

std::span<const RoomMark> RegionItems::rooms_of(std::int32_t level) const {
    // Widened to 64 bits so that levels far apart cannot overflow the subtraction. Levels outside
    // the lists give an empty span; the others give a view that lasts until the next `gather` or
    // `clear`.
    const auto at = static_cast<std::int64_t>(level) - first_level;
    if (at < 0 || at >= static_cast<std::int64_t>(rooms.size())) return {};
    return rooms[static_cast<std::size_t>(at)];
}

std::span<const maps::model::ExitEntry* const> RegionItems::exits_of(std::int32_t level) const {
    const auto at = static_cast<std::int64_t>(level) - first_level;
    if (at < 0 || at >= static_cast<std::int64_t>(exits.size())) return {};
    return exits[static_cast<std::size_t>(at)];
}

// Empties the lists but keeps their memory. The level-sorted cache stays too, so the next `gather`
// over the same tree can use it.
void RegionItems::clear() {
    for (auto& list : rooms)
        list.clear();
    for (auto& list : exits)
        list.clear();
}

// Collects positions by colour and stamps each colour once: colours A, A, B, A make one call with
// three rooms and one with a single room. Rooms are thus painted by colour, not in list order. The
// result counts the rooms that `skip` let through.
std::size_t draw_rooms(canvas::Frame& frame, std::span<const RoomMark> rooms, float alpha,
                       bool editor, const RoomFilter& skip) {
    struct Group {
        element::Color color;
        std::vector<Point> at;
    };
    // Kept from draw to draw, so the lists keep their room.
    thread_local std::vector<Group> groups;
    thread_local std::vector<Point> secrets;
    std::size_t used = 0;
    std::size_t last = 0;
    std::size_t drawn = 0;
    map::RgbaColor last_rgba;
    element::Color color;
    for (const RoomMark& room : rooms) {
        if (skip && skip(*room.room)) continue;
        ++drawn;
        // The conversion is repeated only when the stored colour differs from the previous room's.
        if (used == 0 || !(room.rgba == last_rgba)) {
            last_rgba = room.rgba;
            color = from_rgba(room.rgba, alpha);
        }
        // Neighbours mostly share a colour, so the last group is tried first.
        if (used == 0 || groups[last].color != color) {
            last = 0;
            while (last < used && groups[last].color != color)
                ++last;
            // The search ran past the live groups, so an old entry is taken over, or one is added
            // if none is left.
            if (last == used) {
                if (used == groups.size()) groups.emplace_back();
                groups[used].color = color;
                groups[used].at.clear();
                ++used;
            }
        }
        groups[last].at.push_back(room.at);
        if (editor && room.is_secret) secrets.push_back(secret_mark_at(room.at));
    }
    for (std::size_t i = 0; i < used; ++i) {
        frame.draw_stamps(room_stamp(groups[i].color, alpha), groups[i].at);
        groups[i].at.clear();
    }
    // Diamonds come after all boxes, so no neighbouring room can cover one.
    frame.draw_stamps(secret_stamp(alpha), secrets);
    secrets.clear();
    return drawn;
}

float line_hidden_in_rooms(std::span<const RoomMark> rooms, float alpha, float zoom) {
    // A room's pixels are opaque inside its outline's inner pixel; a stamp lands up to an
    // eighth of a pixel off, and a line's cut end shades the pixel it ends in.
    constexpr float kMarginPixels = 3;
    // Written as negations so that NaN also gives 0, meaning that nothing may be left out.
    if (!(alpha >= 1) || !(zoom > 0)) return 0;
    // A single translucent room rules out the shortcut for the whole list, since a cut line end
    // would show through it.
    if (std::ranges::any_of(rooms, [](const RoomMark& room) { return !(room.rgba.alpha >= 1); }))
        return 0;
    // At zoom 60 the margin is 0.05 units, leaving 0.2; at zoom 12 or below it uses up the whole
    // half room and the result is 0.
    return std::max(kRoomHalf - kMarginPixels / zoom, 0.0F);
}

// With `hidden` above 0 the rooms must be painted after this call, as the shortened lines would
// otherwise show gaps at their ends.
std::size_t draw_exits(canvas::Frame& frame, const maps::model::AreaMap& loaded,
                       std::span<const maps::model::ExitEntry* const> exits, float alpha,
                       bool editor, bool ghost, float hidden) {
    Batch batch(frame, true, hidden);
    for (const maps::model::ExitEntry* entry : exits)
        put_exit(batch, loaded, *entry, alpha, editor, ghost);
    batch.flush();
    return exits.size();
}

// Tests a square, not a circle, and leaves out its border: with radius 0.5 around (1,1), a room at
// (1.4,0.7) is found and one at (1.5,1) is not. Only rooms visited for `region` are tested, so it
// has to take in the whole square.
std::vector<map::RoomKey> rooms_near_point(const maps::model::AreaIndex& area,
                                           const MapRegion& region, std::int32_t level,
                                           element::Point point, float radius) {
    std::vector<map::RoomKey> found;
    visit_rooms_in_region(area, region, [&](const maps::model::IndexedRoom& room) {
        if (room.level == level && std::abs(room.x - point.x) < radius &&
            std::abs(room.y - point.y) < radius) {
            found.push_back({area.id, room.room_number});
        }
    });
    return found;
}

} // namespace tarvex_mapview::paint
