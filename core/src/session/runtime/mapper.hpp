#pragma once

#include "session/runtime/runtime_action.hpp"

#include <cstdint>
#include <optional>

namespace tarvex_core::session::runtime {

/// Where the scripts last said the player is: an area, and a room in it when they knew one.
/// The mapper and the scripts' current-location read take it from the session's state.
struct MapLocation {
    AreaId area{};
    std::optional<std::int32_t> room_number{};

    bool operator==(const MapLocation&) const = default;
};

} // namespace tarvex_core::session::runtime
