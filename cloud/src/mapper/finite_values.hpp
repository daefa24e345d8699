#pragma once

#include "backends/cloud_error.hpp"
#include "backends/map_changes.hpp"

#include <optional>

// A float that is not finite has no JSON form: an area holding one could not be stored any
// more. Writes drop such a value (with one warning per write); creations carrying one fail.

namespace tarvex_cloud::mapper {

void drop_non_finite(const map::AreaId& area, backends::RoomUpdate& update);
void drop_non_finite(const map::AreaId& area, backends::ExitChanges& changes);
void drop_non_finite(const map::AreaId& area, backends::LabelUpdate& update);
void drop_non_finite(const map::AreaId& area, backends::ShapeUpdate& update);

/// `CloudError::InvalidInput` when a value of the new item is not finite.
[[nodiscard]] std::optional<backends::CloudError> non_finite_error(const backends::NewExit& exit);
[[nodiscard]] std::optional<backends::CloudError> non_finite_error(const backends::NewLabel& label);
[[nodiscard]] std::optional<backends::CloudError> non_finite_error(const backends::NewShape& shape);

} // namespace tarvex_cloud::mapper
