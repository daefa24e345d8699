#pragma once

#include "session/runtime/runtime_action.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace tarvex_maps::mapper {
class Mapper;
} // namespace tarvex_maps::mapper

namespace tarvex_core::session::runtime {

/// The session's mapper, shared by the GUI's record, the runtime and the scripts' engine
/// builds; none for a session without maps.
using SharedMapper = std::shared_ptr<tarvex_maps::mapper::Mapper>;

/// Where the scripts last said the player is: an area, and a room in it when they knew one.
/// The mapper and the scripts' current-location read take it from the session's state.
struct MapLocation {
    AreaId area{};
    std::optional<std::int32_t> room_number{};

    bool operator==(const MapLocation&) const = default;
};

} // namespace tarvex_core::session::runtime
