#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/label.hpp"
#include "map/map_changes.hpp"
#include "map/room.hpp"
#include "map/shape.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain edits of one area held in memory, shared by the tiers that keep areas (the
// session tier, the local files) and by the mapper. They take no lock and do no I/O: the
// caller holds the area alone while an edit runs and decides what becomes of `rev`. Rooms are
// matched by number and properties by exact name, the first in list order.

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

using map::UtcTime;

/// Applies `update` to the first room numbered `room_number`, or to a new empty room appended
/// for it, and returns the room as now stored with `now` as its creation time (rooms in
/// memory keep none).
[[nodiscard]] map::Room upsert_room_in_details(std::vector<map::RoomWithDetails>& rooms,
                                               const map::AreaId& area, std::int32_t room_number,
                                               const map::RoomUpdate& update, UtcTime now);

/// Each value `update` gives replaces the room's.
void apply_room_update(map::RoomWithDetails& room, const map::RoomUpdate& update);

/// Removes every room numbered `room_number`; then exits of the area that led to that room
/// lose their destination (area, room and direction), whether or not a room was removed.
void delete_room_in_details(std::vector<map::RoomWithDetails>& rooms, const map::AreaId& area,
                            std::int32_t room_number);

/// Replaces the value of the first property named `name`, keeping its secrecy, or appends a
/// property that is not secret.
void set_property_in_list(std::vector<map::Property>& properties, std::string_view name,
                          std::string value);

/// Appends a new exit, with a new random id and an empty colour, to the first room numbered
/// as `from`; fails with `CloudError::RoomNotFound`, changing nothing, when there is none.
[[nodiscard]] CloudResult<map::Exit>
create_exit_in_details(std::vector<map::RoomWithDetails>& rooms, const map::RoomKey& from,
                       map::NewExit exit);

/// Each value `changes` gives replaces the exit's; `clear_to` removes the destination instead
/// of any destination it gives. The id, area token and unknown flag never change.
void apply_exit_changes(map::Exit& exit, const map::ExitChanges& changes);

/// `stored` with each value `update` gives.
[[nodiscard]] map::Label merge_label_update(const map::LabelUpdate& update,
                                            const map::Label& stored);

/// `stored` with each value `update` gives; absent colours stay as stored.
[[nodiscard]] map::Shape merge_shape_update(const map::ShapeUpdate& update,
                                            const map::Shape& stored);

} // namespace tarvex_maps::storage
