#pragma once

#include "map/map_enums.hpp"
#include "uuid/uuid_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The room key's hash and the level width of the maps keyed on rooms, apart from the snapshot
// so the route cell can key on rooms without it.

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

using tarvex_platform::uuid::UuidHash;

struct RoomKeyHash {
    using is_avalanching = std::true_type;
    std::size_t operator()(const map::RoomKey& key) const noexcept {
        return UuidHash{}(key.area_id) ^
               (static_cast<std::size_t>(static_cast<std::uint32_t>(key.room_number)) *
                0x9e3779b97f4a7c15ULL);
    }
};

/// The maps of the whole map's rooms (millions of keys on a big map) walk a level fewer with
/// six hash bits a level than with the default five.
inline constexpr unsigned kRoomMapLevelBits = 6;

} // namespace tarvex_maps::model
