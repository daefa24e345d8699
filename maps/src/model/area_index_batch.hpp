#pragma once

#include "model/area_index.hpp"

#include <span>

// Writes of many rooms of one area made as one new version, each step changing that version in
// place: a batch costs what its rooms cost, not a copy of the area's maps and trees per room.

namespace tarvex_maps::model {

/// `index` with each of `rooms` in place of any room of its number, in order, as that many
/// `area_index_replace_room` calls make it, but `rev` raised by one.
[[nodiscard]] AreaIndex area_index_replace_rooms(const AreaIndex& index,
                                                 std::span<const SharedRoom> rooms);

/// Whether `area_index_remove_rooms` may take rooms out of `index`: every number is held by
/// one room, and the room list is not mostly holes.
[[nodiscard]] bool area_index_removes_in_place(const AreaIndex& index);

/// `index` without the rooms of `numbers` (numbers without a room are passed over), `rev`
/// raised by one: the other rooms keep their order, and exits toward a removed number are
/// drawn as leading nowhere and wait for it. Only where `area_index_removes_in_place`.
[[nodiscard]] AreaIndex area_index_remove_rooms(const AreaIndex& index,
                                                std::span<const RoomNumber> numbers);

} // namespace tarvex_maps::model
