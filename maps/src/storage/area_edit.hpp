#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/area_with_details.hpp"
#include "map/map_changes.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <variant>

// The changes of an existing area's content, as values: what the mapper queues for storage,
// and what a tier may take several of at once (`MapBackend::apply_area_edits`).

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;

class MapBackend;

namespace area_edit {

struct SetAreaProperty {
    std::string name;
    std::string value;
    map::AreaId area_id;
};
struct DeleteAreaProperty {
    std::string name;
    map::AreaId area_id;
};
struct UpsertRoom {
    map::RoomUpdate patch;
    map::RoomKey room;
};
struct DeleteRoom {
    map::RoomKey room;
};
struct SetRoomProperty {
    std::string name;
    std::string value;
    map::RoomKey room;
};
struct DeleteRoomProperty {
    std::string name;
    map::RoomKey room;
};
struct AddRoomTag {
    std::string tag;
    map::RoomKey room;
};
struct RemoveRoomTag {
    std::string tag;
    map::RoomKey room;
};
struct UpdateExit {
    map::ExitChanges patch;
    map::AreaId area_id;
    map::ExitId exit_id;
};
struct DeleteExit {
    map::AreaId area_id;
    map::ExitId exit_id;
};
struct UpdateLabel {
    map::LabelUpdate patch;
    map::AreaId area_id;
    map::LabelId label_id;
};
struct DeleteLabel {
    map::AreaId area_id;
    map::LabelId label_id;
};
struct UpdateShape {
    map::ShapeUpdate patch;
    map::AreaId area_id;
    map::ShapeId shape_id;
};
struct DeleteShape {
    map::AreaId area_id;
    map::ShapeId shape_id;
};

} // namespace area_edit

using AreaEdit =
    std::variant<area_edit::SetAreaProperty, area_edit::DeleteAreaProperty, area_edit::UpsertRoom,
                 area_edit::DeleteRoom, area_edit::SetRoomProperty, area_edit::DeleteRoomProperty,
                 area_edit::AddRoomTag, area_edit::RemoveRoomTag, area_edit::UpdateExit,
                 area_edit::DeleteExit, area_edit::UpdateLabel, area_edit::DeleteLabel,
                 area_edit::UpdateShape, area_edit::DeleteShape>;

/// The area `edit` changes.
[[nodiscard]] map::AreaId area_edit_area(const AreaEdit& edit);

/// `edit` applied to a whole area document, as the document tiers apply the matching
/// operation; a failure leaves the document as it was. `rev` is not touched.
[[nodiscard]] CloudResult<void> apply_area_edit_in(map::AreaWithDetails& area,
                                                   const AreaEdit& edit);

/// `edit` as the matching operation of `tier`; what the operation answers is dropped.
boost::asio::awaitable<CloudResult<void>> perform_area_edit(MapBackend& tier, AreaEdit edit);

} // namespace tarvex_maps::storage
