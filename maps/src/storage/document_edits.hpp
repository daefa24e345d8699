#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/area_with_details.hpp"
#include "map/map_changes.hpp"

#include <string>
#include <string_view>

// The seventeen content operations of the map backend as edits of one whole area document,
// so that every tier that holds documents (the session tier in memory, the local tier on
// disk) changes an area in the same way. Each either succeeds or fails leaving the document
// as it was; none touches `rev`, which is the holding tier's to raise. Floats that are not
// finite are refused (`CloudError::InvalidInput`): a document holding one could not be
// written any more. Tags are trimmed of Unicode white space and upper-cased (full Unicode
// mapping); one empty after that is refused, as the mapper refuses it.

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

using Document = map::AreaWithDetails;

[[nodiscard]] CloudResult<void> set_area_property_in(Document& area, std::string_view name,
                                                     std::string value);
[[nodiscard]] CloudResult<void> delete_area_property_in(Document& area, std::string_view name);
[[nodiscard]] CloudResult<map::Room> upsert_room_in(Document& area, const map::RoomKey& room,
                                                    const map::RoomUpdate& update);
[[nodiscard]] CloudResult<void> delete_room_in(Document& area, const map::RoomKey& room);
[[nodiscard]] CloudResult<void> set_room_property_in(Document& area, const map::RoomKey& room,
                                                     std::string_view name, std::string value);
[[nodiscard]] CloudResult<void> delete_room_property_in(Document& area, const map::RoomKey& room,
                                                        std::string_view name);
[[nodiscard]] CloudResult<void> add_room_tag_in(Document& area, const map::RoomKey& room,
                                                std::string_view tag);
[[nodiscard]] CloudResult<void> remove_room_tag_in(Document& area, const map::RoomKey& room,
                                                   std::string_view tag);
[[nodiscard]] CloudResult<map::Exit> create_exit_in(Document& area, const map::RoomKey& from,
                                                    map::NewExit exit);
/// The first exit with the id, in whichever room holds it.
[[nodiscard]] CloudResult<void> update_exit_in(Document& area, const map::ExitId& exit,
                                               const map::ExitChanges& changes);
/// Every exit with the id, in every room; none is no error.
[[nodiscard]] CloudResult<void> delete_exit_in(Document& area, const map::ExitId& exit);
[[nodiscard]] CloudResult<map::Label> create_label_in(Document& area, map::NewLabel label);
[[nodiscard]] CloudResult<void> update_label_in(Document& area, const map::LabelId& label,
                                                const map::LabelUpdate& update);
[[nodiscard]] CloudResult<void> delete_label_in(Document& area, const map::LabelId& label);
[[nodiscard]] CloudResult<map::Shape> create_shape_in(Document& area, map::NewShape shape);
[[nodiscard]] CloudResult<void> update_shape_in(Document& area, const map::ShapeId& shape,
                                                const map::ShapeUpdate& update);
[[nodiscard]] CloudResult<void> delete_shape_in(Document& area, const map::ShapeId& shape);

} // namespace tarvex_maps::storage
