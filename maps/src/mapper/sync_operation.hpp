#pragma once

#include "storage/area_edit.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

using map::AreaId;
using map::AtlasId;
using map::RoomKey;
using tarvex_cloud::map::ExitId;
using tarvex_cloud::map::LabelId;
using tarvex_cloud::map::ShapeId;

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
// The changes of an area's content, which storage may take several at a time.
using tarvex_maps::storage::area_edit::AddRoomTag;
using tarvex_maps::storage::area_edit::DeleteAreaProperty;
using tarvex_maps::storage::area_edit::DeleteExit;
using tarvex_maps::storage::area_edit::DeleteLabel;
using tarvex_maps::storage::area_edit::DeleteRoom;
using tarvex_maps::storage::area_edit::DeleteRoomProperty;
using tarvex_maps::storage::area_edit::DeleteShape;
using tarvex_maps::storage::area_edit::RemoveRoomTag;
using tarvex_maps::storage::area_edit::SetAreaProperty;
using tarvex_maps::storage::area_edit::SetRoomProperty;
using tarvex_maps::storage::area_edit::UpdateExit;
using tarvex_maps::storage::area_edit::UpdateLabel;
using tarvex_maps::storage::area_edit::UpdateShape;
using tarvex_maps::storage::area_edit::UpsertRoom;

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

} // namespace tarvex_maps::mapper
