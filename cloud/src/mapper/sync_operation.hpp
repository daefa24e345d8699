#pragma once

#include "backends/map_changes.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_cloud::mapper {

using backends::ExitId;
using backends::LabelId;
using backends::ShapeId;
using map::AreaId;
using map::AtlasId;
using map::RoomKey;

/// One write of the mapper on its way to the tier that stores the area. Each names one area
/// (its key area), under which it counts as pending until the actor has handled it.
namespace sync_op {

struct RenameArea {
    std::string name;
    AreaId area_id;
};
struct MoveAreaToAtlas {
    /// None takes the area out of its atlas.
    std::optional<AtlasId> atlas_id;
    AreaId area_id;
};
struct DeleteArea {
    AreaId area_id;
};
struct SetAreaProperty {
    std::string name;
    std::string value;
    AreaId area_id;
};
struct DeleteAreaProperty {
    std::string name;
    AreaId area_id;
};
struct UpsertRoom {
    backends::RoomUpdate patch;
    RoomKey room;
};
struct DeleteRoom {
    RoomKey room;
};
struct SetRoomProperty {
    std::string name;
    std::string value;
    RoomKey room;
};
struct DeleteRoomProperty {
    std::string name;
    RoomKey room;
};
struct AddRoomTag {
    std::string tag;
    RoomKey room;
};
struct RemoveRoomTag {
    std::string tag;
    RoomKey room;
};
struct UpdateExit {
    backends::ExitChanges patch;
    AreaId area_id;
    ExitId exit_id;
};
struct DeleteExit {
    AreaId area_id;
    ExitId exit_id;
};
struct UpdateLabel {
    backends::LabelUpdate patch;
    AreaId area_id;
    LabelId label_id;
};
struct DeleteLabel {
    AreaId area_id;
    LabelId label_id;
};
struct UpdateShape {
    backends::ShapeUpdate patch;
    AreaId area_id;
    ShapeId shape_id;
};
struct DeleteShape {
    AreaId area_id;
    ShapeId shape_id;
};

} // namespace sync_op

using SyncOperation =
    std::variant<sync_op::RenameArea, sync_op::MoveAreaToAtlas, sync_op::DeleteArea,
                 sync_op::SetAreaProperty, sync_op::DeleteAreaProperty, sync_op::UpsertRoom,
                 sync_op::DeleteRoom, sync_op::SetRoomProperty, sync_op::DeleteRoomProperty,
                 sync_op::AddRoomTag, sync_op::RemoveRoomTag, sync_op::UpdateExit,
                 sync_op::DeleteExit, sync_op::UpdateLabel, sync_op::DeleteLabel,
                 sync_op::UpdateShape, sync_op::DeleteShape>;

/// The area `operation` is counted under.
[[nodiscard]] AreaId sync_operation_area(const SyncOperation& operation);

/// How many operations were queued, and how many of them storage took or refused; each only
/// grows. `queued - applied - failed` are still on their way.
struct SyncCounters {
    std::atomic<std::uint64_t> queued{0};
    std::atomic<std::uint64_t> applied{0};
    std::atomic<std::uint64_t> failed{0};
};

} // namespace tarvex_cloud::mapper
