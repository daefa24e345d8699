#pragma once

#include "cloud_api/cloud_error.hpp"
#include "map/map_changes.hpp"

#include <optional>
#include <string>
#include <string_view>

// The request bodies of the cloud service's map resources: compact JSON objects whose members
// follow a fixed order. In an update an absent value is null or left out, as each resource
// has it. A float that is not finite fails the body with `CloudError::InvalidInput`, so that
// nothing is sent rather than a null where the service needs a number.

namespace tarvex_cloud::map::client {

using tarvex_cloud::cloud_api::CloudResult;

[[nodiscard]] std::string new_area_body(std::string_view name, const std::optional<AtlasId>& atlas);
[[nodiscard]] std::string area_update_body(const std::optional<std::string>& name,
                                           const AtlasChange& atlas);
[[nodiscard]] CloudResult<std::string> room_update_body(const RoomUpdate& update);
[[nodiscard]] CloudResult<std::string> new_exit_body(const NewExit& exit);
[[nodiscard]] CloudResult<std::string> exit_changes_body(const ExitChanges& changes);
[[nodiscard]] std::string property_body(std::string_view value);
/// {"name": name}: creating or renaming an atlas.
[[nodiscard]] std::string name_body(std::string_view name);
[[nodiscard]] CloudResult<std::string> new_label_body(const NewLabel& label);
[[nodiscard]] CloudResult<std::string> label_update_body(const LabelUpdate& update);
[[nodiscard]] CloudResult<std::string> new_shape_body(const NewShape& shape);
/// The corner radius goes as "radius" here, left out when absent.
[[nodiscard]] CloudResult<std::string> shape_update_body(const ShapeUpdate& update);

} // namespace tarvex_cloud::map::client
