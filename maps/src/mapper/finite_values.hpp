#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/map_changes.hpp"

#include <optional>

// A float that is not finite has no JSON form: an area holding one could not be stored any
// more. Writes drop such a value (with one warning per write); creations carrying one fail.

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::RoomUpdate& update);
void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::ExitChanges& changes);
void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::LabelUpdate& update);
void drop_non_finite(const map::AreaId& area, tarvex_cloud::map::ShapeUpdate& update);

/// `CloudError::InvalidInput` when a value of the new item is not finite.
[[nodiscard]] std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewExit& exit);
[[nodiscard]] std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewLabel& label);
[[nodiscard]] std::optional<tarvex_cloud::cloud_api::CloudError>
non_finite_error(const tarvex_cloud::map::NewShape& shape);

} // namespace tarvex_maps::mapper
