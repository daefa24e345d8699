#include "view/plain_state.hpp"

#include "variant/overloaded.hpp"
#include "view/debug_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tarvex_mapview::view {

namespace {

namespace maps = tarvex_maps;

/// The fade counts as done this close to its end.
constexpr double kFadeDoneWithin = 0.02;
/// A frame step beyond this many visible diagonals is no camera move but a fault.
constexpr float kGuardDiagonals = 10;

maps::model::SharedRoom snapshot_room(const PlainMapViewState& state, const RoomKey& key) {
    if (!state.mapper) return nullptr;
    const maps::model::SharedSnapshot snapshot = state.mapper->snapshot();
    const auto found = snapshot->rooms_by_key.find(key);
    // Shares the snapshot, which holds the room.
    return found == snapshot->rooms_by_key.end() ? nullptr
                                                 : maps::model::SharedRoom(snapshot, found->second);
}

bool room_visible(const PlainMapViewState& state, float x, float y) {
    if (!state.last_bounds_size) return false;
    const element::Vector t = state.translation.value();
    const float width = state.last_bounds_size->width / state.zoom;
    const float height = state.last_bounds_size->height / state.zoom;
    const float left = -t.x - width / 2;
    const float top = -t.y - height / 2;
    return left <= x && x <= left + width && top <= y && y <= top + height;
}

void player_moved(PlainMapViewState& state, const plain_message::PlayerMoved& moved) {
    if (moved.area == state.area) {
        state.level = 0;
        if (!moved.room) {
            state.player_position.reset();
            return;
        }
        const RoomKey key{moved.area, *moved.room};
        const maps::model::SharedRoom room = snapshot_room(state, key);
        if (!room) return;
        state.player_position = key;
        const element::Vector target{-room->x, -room->y};
        const bool visible = room_visible(state, room->x, room->y);
        if (map_debug_enabled()) {
            map_debug_write(fmt::format("map update: player -> room {} target={} visible={} "
                                        "(animate={})",
                                        *moved.room, vector_text(target), visible, visible));
        }
        if (visible) {
            state.translation.set_target(target, state.clock());
        } else {
            state.translation.settle_at(target);
        }
        state.level = room->level;
        return;
    }
    PendingAreaSwitch next{.area = moved.area,
                           .player_position = std::nullopt,
                           .level = 0,
                           .translation = state.translation.value()};
    if (moved.room) {
        const RoomKey key{moved.area, *moved.room};
        if (const maps::model::SharedRoom room = snapshot_room(state, key)) {
            next.player_position = key;
            next.level = room->level;
            next.translation = {-room->x, -room->y};
        }
    }
    state.pending_switch = next;
    state.fade_phase = FadePhase::FadingOut;
    state.opacity.set_target(0, state.clock());
}

bool guard_trips(const PlainMapViewState& state, float step) {
    if (!std::isfinite(step)) return true;
    if (!state.last_bounds_size || !std::isfinite(state.zoom) || state.zoom <= 0) return false;
    const float diagonal = std::hypot(state.last_bounds_size->width / state.zoom,
                                      state.last_bounds_size->height / state.zoom);
    return diagonal > 0 && step > kGuardDiagonals * diagonal;
}

void translation_frame(PlainMapViewState& state, const AnimationFrame& frame) {
    const element::Vector before = state.translation.value();
    state.translation.update(frame.now);
    const element::Vector after = state.translation.value();
    const float step = std::hypot(after.x - before.x, after.y - before.y);
    if (!guard_trips(state, step)) return;
    const element::Vector target = state.translation.target();
    if (map_debug_enabled()) {
        map_debug_write(fmt::format("map update: velocity guard tripped, settling at {} (was {})",
                                    vector_text(target), vector_text(before)));
    }
    state.translation.settle_at(target);
}

void opacity_frame(PlainMapViewState& state, const AnimationFrame& frame) {
    const double opacity = state.opacity.value(frame.now);
    if (state.fade_phase == FadePhase::FadingIn && std::abs(1 - opacity) <= kFadeDoneWithin) {
        state.fade_phase = FadePhase::Idle;
    }
    if (state.fade_phase == FadePhase::FadingOut && opacity <= kFadeDoneWithin) {
        if (state.pending_switch) {
            PendingAreaSwitch next = *state.pending_switch;
            state.pending_switch.reset();
            state.area = next.area;
            state.player_position = next.player_position;
            state.level = next.level;
            state.translation.settle_at(next.translation);
        }
        state.fade_phase = FadePhase::FadingIn;
        state.opacity.set_target(1, frame.now);
    }
}

} // namespace

float plain_view_opacity(const PlainMapViewState& state) {
    const double value = state.opacity.value(state.clock());
    return std::isnan(value) ? 0.0F : static_cast<float>(std::clamp(value, 0.0, 1.0));
}

bool plain_view_animating(const PlainMapViewState& state) {
    return state.translation.is_moving() || state.opacity.is_moving(state.clock()) ||
           state.fade_phase != FadePhase::Idle;
}

bool map_view_frame(PlainMapViewState& state, Clock::time_point now) {
    map_view_animate(state, plain_message::TranslationAnimation{{now}});
    map_view_animate(state, plain_message::OpacityAnimation{{now}});
    return plain_view_animating(state);
}

std::optional<std::optional<RoomKey>> map_view_animate(PlainMapViewState& state,
                                                       const PlainMapMessage& message) {
    namespace msg = plain_message;
    using tarvex_platform::variant::Overloaded;
    using Answer = std::optional<std::optional<RoomKey>>;
    return std::visit(Overloaded{
                          [&](const msg::PlayerMoved& m) -> Answer {
                              player_moved(state, m);
                              return std::nullopt;
                          },
                          [&](const msg::Pan& m) -> Answer {
                              state.translation.settle_at(m.translation);
                              return std::nullopt;
                          },
                          [&](const msg::Zoom& m) -> Answer {
                              state.zoom = m.zoom;
                              if (m.translation) state.translation.settle_at(*m.translation);
                              return std::nullopt;
                          },
                          [&](const msg::Hover& m) -> Answer {
                              state.hovered_room = m.room;
                              return Answer{m.room};
                          },
                          [&](const msg::TranslationAnimation& m) -> Answer {
                              translation_frame(state, m.frame);
                              return std::nullopt;
                          },
                          [&](const msg::OpacityAnimation& m) -> Answer {
                              opacity_frame(state, m.frame);
                              return std::nullopt;
                          },
                      },
                      message);
}

} // namespace tarvex_mapview::view
