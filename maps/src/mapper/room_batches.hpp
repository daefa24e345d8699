#pragma once

#include "mapper/mapper.hpp"

#include <utility>
#include <vector>

// Writes of one command to one area that the snapshot takes in one publish.

namespace tarvex_maps::mapper {

/// `mapper_create_rooms`, then `mapper_edit_room_details` on the same area, in one write: the
/// details apply only when the rooms are made, to the rooms as just made, and are queued
/// after them. The area's snapshot changes once.
CreatedRooms
mapper_create_rooms_with_details(Mapper& mapper, const map::AreaId& area,
                                 std::vector<std::pair<model::RoomNumber, map::RoomUpdate>> rooms,
                                 std::vector<RoomDetailEdit> details);

/// `index` with `rooms` in place of the rooms of their numbers (new numbers added), in one
/// step whose cost follows the batch, not the area, unless the batch is a good part of it.
/// `rev` is raised unless `rooms` is empty.
[[nodiscard]] model::AreaIndex with_rooms_replaced(const model::AreaIndex& index,
                                                   std::vector<model::SharedRoom> rooms);

} // namespace tarvex_maps::mapper
