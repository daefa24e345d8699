#pragma once

#include "map/map_enums.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarvex_mapview::view {

using tarvex_cloud::map::AreaId;
using tarvex_cloud::map::RoomKey;
using tarvex_platform::uuid::Uuid;
using RoomNumber = std::int32_t;

/// One selectable thing of an area: a room by number, a label or a shape by id. A label and a
/// shape with the same id are different items.
struct MapItem {
    enum class Kind : std::uint8_t { Room, Label, Shape };

    Kind kind = Kind::Room;
    RoomNumber room_number = 0;
    Uuid id{};

    static MapItem room(RoomNumber number) { return {.kind = Kind::Room, .room_number = number}; }
    static MapItem label(const Uuid& id) { return {.kind = Kind::Label, .id = id}; }
    static MapItem shape(const Uuid& id) { return {.kind = Kind::Shape, .id = id}; }

    friend bool operator==(const MapItem& a, const MapItem& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::Room ? a.room_number == b.room_number : a.id == b.id;
    }
};

struct MapItemHash {
    std::size_t operator()(const MapItem& item) const noexcept;
};

enum class MapTool : std::uint8_t { Select = 0, AddRoom = 1, AddLabel = 2, AddShape = 3 };

} // namespace tarvex_mapview::view
