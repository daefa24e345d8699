#pragma once

#include "api_ops/mapper/mapper_frame.hpp"
#include "model/area_index.hpp"

// A script write the area's rights deny is refused at the call: storage would refuse it later
// and only log that, while the snapshot kept showing the change.

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

enum class AreaRight {
    /// Rooms, exits, tags, properties, labels, shapes.
    Edit,
    /// Rename, move, delete.
    Administer,
};

/// Nothing when `index` is null (not loaded: the write is only queued), has no access record,
/// or its record grants `right`.
[[nodiscard]] MapperResult<void> check_area_right(const tarvex_maps::model::AreaIndex* index,
                                                  AreaRight right);

/// The loaded area `area` of the mapper's current snapshot, or null.
[[nodiscard]] tarvex_maps::model::SharedAreaIndex
loaded_area(const tarvex_maps::mapper::Mapper& mapper, const tarvex_platform::uuid::Uuid& area);

/// The mapper (write grant), after the right test on the area as the snapshot holds it.
[[nodiscard]] MapperResult<SharedMapper>
checked_area_write(OpState& state, const tarvex_platform::uuid::Uuid& area, AreaRight right);

} // namespace tarvex_engine::api_ops::mapper
