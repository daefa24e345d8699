/*
 * Turns canvas events into actions: a message that asks for a change of the view, a redraw
 * request, or nothing. In the editor a press hit-tests the map and stores a gesture in the
 * interaction, moves update it, and the left release takes it out and turns it into the closing
 * message; the plain view keeps only a pan anchor. The view state is read and never written here,
 * so an edit takes effect only once its message is applied. Hit tests work in map units, while the
 * drag threshold stays in canvas pixels.
 */
#include "input/map_input.hpp"

#include "paint/painters.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvex_mapview::input {

namespace {

namespace maps = tarvex_maps;
namespace msg = view::editor_message;
namespace gs = gesture;
using element::Point;
using element::Vector;
using view::Direction;

constexpr float kRoomHalf = 0.25F;
/// Inside this distance from its centre a press selects the room; beyond it, drags an exit.
constexpr float kExitRim = 0.175F;
// Smallest side, in map units, of a drawn or resized box, so a click without a drag can't make an
// item of zero size.
constexpr float kMinBox = 0.5F;
// Full side of a handle's square in canvas pixels. The hit test divides it by the zoom, so a
// handle covers the same screen area as the zoom changes.
constexpr float kHandlePixels = 8;
constexpr float kDragPixels = 4;
constexpr float kMinZoom = 2;
constexpr float kMaxZoom = 200;
constexpr float kPixelsPerNotch = 30;

// The left and top edges count as inside, the right and bottom ones don't: with x 0 and width 100,
// 0 is in and 100 is out.
bool inside(const element::Rectangle& bounds, Point c) {
    return bounds.x <= c.x && c.x < bounds.x + bounds.width && bounds.y <= c.y &&
           c.y < bounds.y + bounds.height;
}

Point centre(const element::Rectangle& bounds) {
    return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
}

// Both edges are included here, so a point on the shared edge of two boxes is in both and the
// caller's search order decides.
template <typename Record> bool box_holds(const Record& r, Point p) {
    return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

/// The zoom a wheel of `amount` notches gives, or none when it would go past a bound.
std::optional<float> wheel_zoom(float zoom, float amount) {
    // Zero notches give none, as does a step outward at a bound. Because the test is negated, a
    // NaN amount is turned down too.
    if (!((amount < 0 && zoom > kMinZoom) || (amount > 0 && zoom < kMaxZoom))) return std::nullopt;
    // One notch changes the zoom by a tenth, so 20 becomes 22 or 18. A notch in from 195 would
    // give 214.5 and is held at 200; ten notches out in one event would make the factor zero and
    // are held at the lower bound.
    return std::clamp((amount / 10 + 1) * zoom, kMinZoom, kMaxZoom);
}

/// The translation that keeps the map point under `cursor` where it is across a zoom change.
Vector anchored(Vector t, float zoom, float next, Point cursor, const element::Rectangle& bounds) {
    const Point m = centre(bounds);
    // By map_point a map coordinate is (cursor - centre) / zoom - translation; setting it equal
    // before and after gives this factor. With the cursor 100 pixels right of the centre and zoom
    // going from 20 to 25, k is -0.01 and x drops by 1: 100/20 - t equals 100/25 - (t - 1).
    const float k = 1 / next - 1 / zoom;
    return {t.x + (cursor.x - m.x) * k, t.y + (cursor.y - m.y) * k};
}

/// The wheel's notches for a zoom, or none for a pan (pixels without Ctrl).
std::optional<float> zoom_amount(const canvas::WheelScrolled& wheel, const Modifiers& modifiers) {
    if (!wheel.in_pixels) return wheel.y;
    if (!modifiers.control) return std::nullopt;
    // The clamp limits one pixel event to a single notch: 15 pixels give 0.5, 60 give 1. Amounts
    // not in pixels are passed on above without a limit.
    return std::clamp(wheel.y / kPixelsPerNotch, -1.0F, 1.0F);
}

EditorAction publish(view::MapEditorMessage message, bool capture = true) {
    return {.message = std::move(message), .redraw = false, .capture = capture};
}

EditorAction redraw(bool capture = true) { return {.redraw = true, .capture = capture}; }

// Runs on the left release, after the gesture has been taken out of the interaction. The modifiers
// are those held at the release, so Alt pressed in mid-drag still turns snapping off; the shift of
// an item press or a box selection was recorded at the press instead.
EditorAction finish(const Gesture& ended, const view::MapEditorViewState& state,
                    const Modifiers& modifiers) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [](const gs::Idle&) { return EditorAction{}; },
            [](const gs::Panning&) { return EditorAction{}; },
            [](const gs::PressedOnItem& g) {
                // An unselected item had its message sent on the press, so only a click on a
                // selected one is still to be reported. Waiting for the release lets a drag move
                // the whole selection without changing it first.
                if (g.was_selected) return publish(msg::SelectItem{g.item, g.shift});
                return redraw();
            },
            [&](const gs::MovingSelection& g) {
                // The offset is snapped, not the end position, so items that sit off the grid stay
                // equally far off it. A drag from 0.2 to 1.6 moves by 1, and one shorter than half
                // a unit moves nothing.
                const Point delta =
                    snap({g.current.x - g.start.x, g.current.y - g.start.y}, modifiers);
                if (delta.x == 0 && delta.y == 0) return redraw();
                return publish(msg::MoveSelection{{delta.x, delta.y}});
            },
            [](const gs::BoxSelecting& g) {
                // The drag may run in either direction, so min and abs give the box its top left
                // corner and a size that isn't negative. It isn't snapped, unlike a drawn item.
                const element::Rectangle box{
                    std::min(g.start.x, g.current.x), std::min(g.start.y, g.current.y),
                    std::abs(g.current.x - g.start.x), std::abs(g.current.y - g.start.y)};
                return publish(msg::BoxSelect{box, g.additive});
            },
            [&](const gs::DraggingExit& g) {
                const auto hit = map_view_room_at(state, g.current);
                // Letting go over the source room drops the exit without a message.
                if (hit && hit->first == g.source) return redraw();
                view::ExitTarget target;
                Point end;
                if (hit) {
                    target = hit->first;
                    // The room's centre, not the release point, sets the direction, so it doesn't
                    // matter where in the target room the drag ends.
                    end = hit->second;
                } else {
                    end = snap(g.current, modifiers);
                    target = end;
                }
                const auto [direction, reverse] = exit_directions(g.source_centre, end);
                return publish(
                    msg::DrawExit{g.source, direction, reverse, target, modifiers.control});
            },
            [&](const gs::CreatingItem& g) {
                const Point a = snap(g.start, modifiers);
                const Point b = snap(g.current, modifiers);
                // The minimum applies after snapping. A drag from (1.2, 1.1) to (1.4, 3.2) snaps
                // to (1, 1) and (1, 3), and gives a box at (1, 1) that is 0.5 wide and 2 high.
                const element::Rectangle box{std::min(a.x, b.x), std::min(a.y, b.y),
                                             std::max(std::abs(a.x - b.x), kMinBox),
                                             std::max(std::abs(a.y - b.y), kMinBox)};
                return publish(msg::DrawItem{box, g.kind, modifiers.shift});
            },
            [&](const gs::Resizing& g) {
                // The result is worked out from the box as it was at the press, so the moves in
                // between add no rounding of their own.
                return publish(msg::ResizeItem{
                    g.item, resized_box(g.box, g.handle, snap(g.current, modifiers))});
            },
        },
        ended);
}

// The order of the tests decides what a press means. The adding tools come first and so ignore
// what lies under the cursor. With Select, a resize handle wins over a room's rim, the rim over
// the item itself, and empty space starts a box selection.
EditorAction left_press(MapInteraction& interaction, const view::MapEditorViewState& state, Point p,
                        Point cursor) {
    const bool shift = interaction.modifiers.shift;
    switch (state.tool) {
    case view::MapTool::AddLabel:
    case view::MapTool::AddShape:
        interaction.gesture =
            gs::CreatingItem{state.tool == view::MapTool::AddLabel ? view::DrawnItemKind::Label
                                                                   : view::DrawnItemKind::Shape,
                             p, p};
        return redraw();
    case view::MapTool::AddRoom:
        return publish(msg::PlaceRoom{snap(p, interaction.modifiers), shift});
    case view::MapTool::Select:
        break;
    }
    if (const auto handle = map_view_handle_at(state, p)) {
        interaction.gesture = gs::Resizing{handle->item, handle->handle, handle->box, p};
        return redraw();
    }
    if (const auto room = map_view_room_at(state, p)) {
        const Point c = room->second;
        // The larger of the two axis distances makes the rim square, like the room. For a room at
        // (3, 3), a press at (3.2, 3) is 0.2 away and drags an exit; one at (3.1, 3.1) is 0.1 away
        // and falls through to the item test.
        if (std::max(std::abs(p.x - c.x), std::abs(p.y - c.y)) > kExitRim) {
            interaction.gesture = gs::DraggingExit{room->first, c, p};
            return redraw();
        }
    }
    if (const auto item = map_view_item_at(state, p)) {
        const bool selected = state.selection.contains(*item);
        // The gesture is stored even when the select message goes out at once, so the same press
        // can go on to become a move.
        interaction.gesture = gs::PressedOnItem{*item, selected, shift, cursor, p};
        if (!selected) return publish(msg::SelectItem{*item, shift});
        return redraw();
    }
    interaction.gesture = gs::BoxSelecting{shift, p, p};
    return redraw();
}

// Called only with the cursor inside the bounds, so a drag that leaves the canvas keeps its last
// point inside, and a release out there uses that point.
EditorAction cursor_moved(MapInteraction& interaction, const view::MapEditorViewState& state,
                          Point p, Point cursor) {
    using tarvex_platform::variant::Overloaded;
    // Each gesture is named, so a new one gets an arm of its own.
    auto follow = [&](auto& g) {
        g.current = p;
        return redraw();
    };
    return std::visit(
        Overloaded{
            [&](gs::Idle&) {
                std::optional<view::RoomKey> candidate;
                const auto item = map_view_item_at(state, p);
                // Only rooms can be hovered. Over a label, a shape or empty space the candidate
                // stays empty, which clears an earlier hover below.
                if (item && item->kind == MapItem::Kind::Room && state.area) {
                    candidate = view::RoomKey{*state.area, item->room_number};
                }
                // Sent only on a change, so moving about within one room doesn't repeat the
                // message. Idle moves aren't captured, unlike those of a gesture.
                if (candidate != state.hovered_room) {
                    return publish(msg::Hover{candidate}, false);
                }
                return redraw(false);
            },
            [&](gs::Panning& g) {
                // Measured from the press, not from the last move, so errors don't add up. At zoom
                // 20, a cursor 40 pixels right of the press shifts the starting translation by 2.
                return publish(msg::Pan{{g.translation.x + (cursor.x - g.cursor.x) / state.zoom,
                                         g.translation.y + (cursor.y - g.cursor.y) / state.zoom}});
            },
            [&](gs::PressedOnItem& g) {
                // Measured in pixels, so a shaky click remains a click at high and low zoom alike.
                // Exactly 4 pixels still counts as a click.
                if (std::abs(cursor.x - g.cursor.x) > kDragPixels ||
                    std::abs(cursor.y - g.cursor.y) > kDragPixels) {
                    // The assignment replaces the alternative that g refers to. Its point is read
                    // into the new value first, but g must not be used after this line. Starting
                    // from the press point makes the move include the distance already covered.
                    interaction.gesture = gs::MovingSelection{g.point, p};
                }
                return redraw();
            },
            [&](gs::MovingSelection& g) { return follow(g); },
            [&](gs::BoxSelecting& g) { return follow(g); },
            [&](gs::DraggingExit& g) { return follow(g); },
            [&](gs::CreatingItem& g) { return follow(g); },
            [&](gs::Resizing& g) { return follow(g); },
        },
        interaction.gesture);
}

CursorShape resize_cursor(ResizeHandle handle) {
    switch (handle) {
    case ResizeHandle::TopLeft:
    case ResizeHandle::BottomRight:
        return CursorShape::ResizeDiagonalDown;
    case ResizeHandle::Top:
    case ResizeHandle::Bottom:
        return CursorShape::ResizeVertical;
    case ResizeHandle::TopRight:
    case ResizeHandle::BottomLeft:
        return CursorShape::ResizeDiagonalUp;
    case ResizeHandle::Left:
    case ResizeHandle::Right:
        return CursorShape::ResizeHorizontal;
    }
    return CursorShape::Default;
}

} // namespace

// Clockwise from the top left corner. The order must match the values of ResizeHandle, because
// map_view_handle_at casts the index of the point it hits to that type.
std::array<Point, 8> handle_points(const element::Rectangle& b) {
    return {Point{b.x, b.y},
            {b.x + b.width / 2, b.y},
            {b.x + b.width, b.y},
            {b.x + b.width, b.y + b.height / 2},
            {b.x + b.width, b.y + b.height},
            {b.x + b.width / 2, b.y + b.height},
            {b.x, b.y + b.height},
            {b.x, b.y + b.height / 2}};
}

// Moves only the edges the handle touches and stops each one kMinBox short of the opposite edge,
// so the box can't turn inside out. With edges at 0 and 2, dragging Left to 3 gives a left edge of
// 1.5 and a width of 0.5.
element::Rectangle resized_box(const element::Rectangle& box, ResizeHandle handle, Point to) {
    using H = ResizeHandle;
    const float left0 = box.x, top0 = box.y, right0 = box.x + box.width,
                bottom0 = box.y + box.height;
    float left = left0, top = top0, right = right0, bottom = bottom0;
    if (handle == H::TopLeft || handle == H::BottomLeft || handle == H::Left) {
        left = std::min(to.x, right0 - kMinBox);
    }
    if (handle == H::TopLeft || handle == H::Top || handle == H::TopRight) {
        top = std::min(to.y, bottom0 - kMinBox);
    }
    if (handle == H::TopRight || handle == H::Right || handle == H::BottomRight) {
        right = std::max(to.x, left0 + kMinBox);
    }
    if (handle == H::BottomRight || handle == H::Bottom || handle == H::BottomLeft) {
        bottom = std::max(to.y, top0 + kMinBox);
    }
    return {left, top, right - left, bottom - top};
}

// Rounds to whole map points, with halves going away from zero: 0.5 becomes 1 and -0.5 becomes -1.
// Holding Alt keeps the exact point.
Point snap(Point point, const Modifiers& modifiers) {
    if (modifiers.alt) return point;
    return {std::round(point.x), std::round(point.y)};
}

// Puts the map's origin at the centre of the canvas, shifted by the translation, which is in map
// units. On an 800 by 600 canvas at (0, 0) with zoom 20 and no translation, the cursor at (500,
// 300) is at map point (5, 0). The zoom must not be zero.
Point map_point(Point cursor, const element::Rectangle& bounds, float zoom, Vector translation) {
    return {(cursor.x - bounds.x) / zoom - bounds.width / (2 * zoom) - translation.x,
            (cursor.y - bounds.y) / zoom - bounds.height / (2 * zoom) - translation.y};
}

std::optional<std::pair<view::RoomNumber, Point>>
map_view_room_at(const view::MapEditorViewState& state, Point p) {
    const maps::model::AreaIndex* area = view::loaded_area(state.snapshot, state.area);
    if (area == nullptr) return std::nullopt;
    std::optional<std::pair<view::RoomNumber, Point>> hit;
    paint::visit_rooms_in_region(
        *area, {{p.x - kRoomHalf, p.y - kRoomHalf}, {p.x + kRoomHalf, p.y + kRoomHalf}},
        [&](const maps::model::IndexedRoom& room) {
            // Level and distance are checked here for each room visited. The comparison is strict,
            // so a point exactly 0.25 from a centre misses; if several rooms match, the last one
            // visited wins.
            if (room.level == state.level && std::abs(room.x - p.x) < kRoomHalf &&
                std::abs(room.y - p.y) < kRoomHalf) {
                hit = std::pair{room.room_number, Point{room.x, room.y}};
            }
        });
    return hit;
}

std::optional<MapItem> map_view_item_at(const view::MapEditorViewState& state, Point p) {
    if (const auto room = map_view_room_at(state, p)) return MapItem::room(room->first);
    const maps::model::AreaIndex* area = view::loaded_area(state.snapshot, state.area);
    if (area == nullptr) return std::nullopt;
    // Rooms have been ruled out by now, and labels go before shapes. Walking each list backwards
    // makes the later of two overlapping entries win.
    for (auto label = area->labels.rbegin(); label != area->labels.rend(); ++label) {
        if (label->level == state.level && box_holds(*label, p)) return MapItem::label(label->id);
    }
    for (auto shape = area->shapes.rbegin(); shape != area->shapes.rend(); ++shape) {
        if (shape->level == state.level && box_holds(*shape, p)) return MapItem::shape(shape->id);
    }
    return std::nullopt;
}

std::optional<HandleHit> map_view_handle_at(const view::MapEditorViewState& state, Point p) {
    const auto selected = view::map_view_selected_box(state);
    if (!selected) return std::nullopt;
    // Half the handle's side in map units: at zoom 20 it is 0.2, which is 4 pixels on screen.
    // Where handles of a small box overlap, the first in handle_points order is taken.
    const float r = kHandlePixels / state.zoom * 0.5F;
    const auto points = handle_points(selected->second);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (std::max(std::abs(p.x - points[i].x), std::abs(p.y - points[i].y)) <= r) {
            return HandleHit{selected->first, static_cast<ResizeHandle>(i), selected->second};
        }
    }
    return std::nullopt;
}

// Returns the direction from source to end and its opposite. Map y grows downwards, so positive
// angles point south. Each direction takes 45 degrees, with the lower bound included: from (0, 0)
// to (2, 1) is about 26.6 degrees, which gives Southeast and Northwest. Equal points give an angle
// of zero, so East.
std::pair<Direction, Direction> exit_directions(Point source, Point end) {
    const double theta = std::atan2(end.y - source.y, end.x - source.x) * 180 / std::numbers::pi;
    const auto within = [&](double from, double to) { return from <= theta && theta < to; };
    if (within(-22.5, 22.5)) return {Direction::East, Direction::West};
    if (within(22.5, 67.5)) return {Direction::Southeast, Direction::Northwest};
    if (within(67.5, 112.5)) return {Direction::South, Direction::North};
    if (within(112.5, 157.5)) return {Direction::Southwest, Direction::Northeast};
    if (within(-67.5, -22.5)) return {Direction::Northeast, Direction::Southwest};
    if (within(-112.5, -67.5)) return {Direction::North, Direction::South};
    if (within(-157.5, -112.5)) return {Direction::Northwest, Direction::Southeast};
    // West lies across the jump from 180 to -180 degrees, so no single range covers it; it takes
    // what the tests above leave over.
    return {Direction::West, Direction::East};
}

EditorAction map_editor_wheel_zoom(const view::MapEditorViewState& state, float amount,
                                   Point cursor, const element::Rectangle& bounds) {
    const std::optional<float> next = wheel_zoom(state.zoom, amount);
    // At a bound the wheel event is still captured, though nothing changes.
    if (!next) return {.capture = true};
    return publish(
        msg::Zoom{*next, anchored(state.translation, state.zoom, *next, cursor, bounds)});
}

PlainAction plain_map_wheel_zoom(const view::PlainMapViewState& state, float amount, Point cursor,
                                 const element::Rectangle& bounds) {
    const std::optional<float> next = wheel_zoom(state.zoom, amount);
    if (!next) return {.capture = true};
    // Anchors on the target translation, the same value the wheel pan adds to, so wheel steps in a
    // row build on each other.
    return {.message =
                view::plain_message::Zoom{
                    *next, anchored(state.translation.target(), state.zoom, *next, cursor, bounds)},
            .capture = true};
}

// Keys, modifier changes and releases are handled before the bounds test, so they work with the
// cursor off the canvas; otherwise a drag let go outside would stay active. Everything after that
// test needs a map point.
EditorAction map_editor_canvas_update(MapInteraction& interaction,
                                      const view::MapEditorViewState& state,
                                      const canvas::Event& event, const element::Rectangle& bounds,
                                      std::optional<Point> cursor) {
    if (const auto* key = std::get_if<canvas::KeyPressed>(&event)) {
        if (!key->key.is_named("Escape") || std::holds_alternative<gs::Idle>(interaction.gesture)) {
            return {};
        }
        // Drops the gesture without a message. The left release that follows then finds Idle and
        // does nothing.
        interaction.gesture = gs::Idle{};
        return redraw();
    }
    if (const auto* changed = std::get_if<canvas::ModifiersChanged>(&event)) {
        interaction.modifiers = changed->modifiers;
        return {};
    }
    if (const auto* released = std::get_if<canvas::ButtonReleased>(&event)) {
        if (released->button == canvas::MouseButton::Right) {
            if (!std::holds_alternative<gs::Panning>(interaction.gesture)) return {};
            interaction.gesture = gs::Idle{};
            return redraw();
        }
        if (released->button != canvas::MouseButton::Left) return {};
        // Taking the gesture out and leaving Idle in one step means a release can finish it only
        // once.
        const Gesture ended = std::exchange(interaction.gesture, gs::Idle{});
        return finish(ended, state, interaction.modifiers);
    }
    if (!cursor || !inside(bounds, *cursor)) return {};
    const Point p = map_point(*cursor, bounds, state.zoom, state.translation);
    if (const auto* wheel = std::get_if<canvas::WheelScrolled>(&event)) {
        if (const auto amount = zoom_amount(*wheel, interaction.modifiers)) {
            return map_editor_wheel_zoom(state, *amount, *cursor, bounds);
        }
        return publish(msg::Pan{{state.translation.x + wheel->x / state.zoom,
                                 state.translation.y + wheel->y / state.zoom}});
    }
    if (const auto* pressed = std::get_if<canvas::ButtonPressed>(&event)) {
        if (pressed->button == canvas::MouseButton::Right) {
            // Replaces whatever gesture is under way, which then ends without a message. The
            // translation and cursor saved here are the base for the pan moves that follow.
            interaction.gesture = gs::Panning{state.translation, *cursor};
            return redraw();
        }
        if (pressed->button == canvas::MouseButton::Left) {
            return left_press(interaction, state, p, *cursor);
        }
        return {};
    }
    if (std::holds_alternative<canvas::CursorMoved>(event)) {
        return cursor_moved(interaction, state, p, *cursor);
    }
    return {};
}

CursorShape map_editor_cursor(const view::MapEditorViewState& state,
                              const MapInteraction& interaction, const element::Rectangle& bounds,
                              std::optional<Point> cursor) {
    using tarvex_platform::variant::Overloaded;
    // Tests in the same order as left_press does for the Select tool: handle, exit rim, item. Keep
    // the two in step, or the cursor will promise something other than what the press does.
    const auto under_cursor = [&]() {
        if (!cursor || !inside(bounds, *cursor)) return CursorShape::Default;
        const Point p = map_point(*cursor, bounds, state.zoom, state.translation);
        if (const auto handle = map_view_handle_at(state, p)) return resize_cursor(handle->handle);
        if (const auto room = map_view_room_at(state, p)) {
            const Point c = room->second;
            return std::max(std::abs(p.x - c.x), std::abs(p.y - c.y)) > kExitRim
                       ? CursorShape::Crosshair
                       : CursorShape::Pointer;
        }
        return map_view_item_at(state, p) ? CursorShape::Pointer : CursorShape::Default;
    };
    // Once a drag is running, its cursor is fixed by the gesture and no longer depends on what
    // lies beneath or on the bounds. A press that hasn't yet become a drag still counts as
    // hovering.
    return std::visit(Overloaded{
                          [&](const gs::Idle&) { return under_cursor(); },
                          [&](const gs::PressedOnItem&) { return under_cursor(); },
                          [](const gs::Panning&) { return CursorShape::Grabbing; },
                          [](const gs::MovingSelection&) { return CursorShape::Move; },
                          [](const gs::BoxSelecting&) { return CursorShape::Crosshair; },
                          [](const gs::DraggingExit&) { return CursorShape::Crosshair; },
                          [](const gs::CreatingItem&) { return CursorShape::Crosshair; },
                          [](const gs::Resizing& g) { return resize_cursor(g.handle); },
                      },
                      interaction.gesture);
}

PlainAction plain_map_canvas_update(PlainCanvasState& canvas_state,
                                    const view::PlainMapViewState& state,
                                    const canvas::Event& event, const element::Rectangle& bounds,
                                    std::optional<Point> cursor) {
    namespace pm = view::plain_message;
    if (const auto* changed = std::get_if<canvas::ModifiersChanged>(&event)) {
        canvas_state.modifiers = changed->modifiers;
        return {};
    }
    // A release of any button ends the pan, and this comes before the bounds test so that it also
    // works off the canvas.
    if (std::holds_alternative<canvas::ButtonReleased>(event)) {
        canvas_state.panning.reset();
        return {};
    }
    if (!cursor || !inside(bounds, *cursor)) return {};
    if (const auto* wheel = std::get_if<canvas::WheelScrolled>(&event)) {
        if (const auto amount = zoom_amount(*wheel, canvas_state.modifiers)) {
            return plain_map_wheel_zoom(state, *amount, *cursor, bounds);
        }
        const Vector target = state.translation.target();
        return {.message =
                    pm::Pan{{target.x + wheel->x / state.zoom, target.y + wheel->y / state.zoom}},
                .capture = true};
    }
    if (const auto* pressed = std::get_if<canvas::ButtonPressed>(&event)) {
        if (pressed->button != canvas::MouseButton::Right) return {};
        // A drag starts from value(), the translation that the hit test below also uses, and not
        // from target() as the wheel does.
        canvas_state.panning = PlainCanvasState::Press{state.translation.value(), *cursor};
        return {.redraw = true, .capture = true};
    }
    if (!std::holds_alternative<canvas::CursorMoved>(event)) return {};
    if (canvas_state.panning) {
        const PlainCanvasState::Press& press = *canvas_state.panning;
        return {.message =
                    pm::Pan{{press.translation.x + (cursor->x - press.cursor.x) / state.zoom,
                             press.translation.y + (cursor->y - press.cursor.y) / state.zoom}},
                .capture = true};
    }
    const Point p = map_point(*cursor, bounds, state.zoom, state.translation.value());
    std::optional<view::RoomKey> candidate;
    if (state.mapper) {
        // The snapshot is kept in a local for the whole lookup, since the area pointer is reached
        // through it.
        const maps::model::SharedSnapshot snapshot = state.mapper->snapshot();
        if (const maps::model::AreaIndex* area = view::loaded_area(snapshot, state.area)) {
            const auto near = paint::rooms_near_point(
                *area, {{p.x - kRoomHalf, p.y - kRoomHalf}, {p.x + kRoomHalf, p.y + kRoomHalf}},
                state.level, p, kRoomHalf);
            if (!near.empty()) candidate = near.front();
        }
    }
    // Without a mapper, a loaded area or a room nearby the candidate is empty, so this also clears
    // an old hover. Neither outcome captures the move.
    if (candidate != state.hovered_room) return {.message = pm::Hover{candidate}};
    return {.redraw = true};
}

} // namespace tarvex_mapview::input
