#pragma once

#include "animation/spring.hpp"
#include "animation/transition.hpp"
#include "element/geometry.hpp"
#include "mapper/mapper.hpp"
#include "view/map_item.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tarvex_mapview::view {

namespace element = tarvex_toolkit::element;
using Clock = std::chrono::steady_clock;

/// The camera's spring and the fade's transition.
inline constexpr std::chrono::milliseconds kCameraResponse{200};
inline constexpr std::chrono::milliseconds kFadeDuration{100};

/// An area switch waiting for the fade-out to finish.
struct PendingAreaSwitch {
    AreaId area{};
    std::optional<RoomKey> player_position;
    std::int32_t level = 0;
    element::Vector translation{};
};

enum class FadePhase : std::uint8_t { Idle = 0, FadingOut = 1, FadingIn = 2 };

/// The plain map view of script widgets: follows the player's room with an animated camera.
/// Shared between the session's registry of map views and its MapView elements.
struct PlainMapViewState {
    std::optional<RoomKey> player_position{};
    std::optional<RoomKey> hovered_room{};
    /// The negated camera centre, on a critically damped spring.
    tarvex_toolkit::animation::Spring translation{{}, kCameraResponse};
    /// The opacity of the whole map, eased in and out.
    tarvex_toolkit::animation::Transition opacity{1, kFadeDuration};
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper;
    /// The all-zero id until the player is first seen: no loaded area has it.
    AreaId area{};
    std::optional<PendingAreaSwitch> pending_switch{};
    std::int32_t level = 0;
    float zoom = 40;
    std::optional<element::Size> last_bounds_size{};
    FadePhase fade_phase = FadePhase::Idle;
    /// The time new targets start from; tests drive a clock of their own.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
};

/// One frame of an animation driver, at the frame's time.
struct AnimationFrame {
    Clock::time_point now;
};

namespace plain_message {
struct PlayerMoved {
    AreaId area{};
    std::optional<RoomNumber> room;
};
struct Pan {
    element::Vector translation;
};
struct Zoom {
    float zoom = 40;
    std::optional<element::Vector> translation;
};
struct Hover {
    std::optional<RoomKey> room;
};
struct TranslationAnimation {
    AnimationFrame frame;
};
struct OpacityAnimation {
    AnimationFrame frame;
};
} // namespace plain_message

using PlainMapMessage =
    std::variant<plain_message::PlayerMoved, plain_message::Pan, plain_message::Zoom,
                 plain_message::Hover, plain_message::TranslationAnimation,
                 plain_message::OpacityAnimation>;

/// The opacity at the state's clock, clamped to 0..1.
[[nodiscard]] float plain_view_opacity(const PlainMapViewState& state);
/// Whether an animation is still in motion, so the driver asks for another frame.
[[nodiscard]] bool plain_view_animating(const PlainMapViewState& state);

/// One frame of both animation drivers at `now`: the translation's, then the opacity's.
/// Whether an animation is still in motion afterwards.
bool map_view_frame(PlainMapViewState& state, Clock::time_point now);

/// Applies a message of the plain view. After `Hover` it answers the new hovered room (which
/// may be none); after any other message nothing.
std::optional<std::optional<RoomKey>> map_view_animate(PlainMapViewState& state,
                                                       const PlainMapMessage& message);

} // namespace tarvex_mapview::view
