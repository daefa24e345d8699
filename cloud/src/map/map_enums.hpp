#pragma once

#include "models/map_scopes.hpp"
#include "models/model_enums.hpp"
#include "models/room_key.hpp"
#include "models/settings.hpp"

// The map's identifiers and enumerations are the core records' own, so that the session
// runtime, the scripts and the GUI name rooms and exits with the same types as the records.
// Each enumeration is written, read and displayed by its variant name (`json::variant_name`,
// `json::variant_from_name`).

namespace tarvex_cloud::map {

using tarvex_core::models::AreaId;
using tarvex_core::models::AtlasId;
using tarvex_core::models::Direction;
using tarvex_core::models::ExitStyle;
using tarvex_core::models::LabelHorizontalAlign;
using tarvex_core::models::LabelVerticalAlign;
using tarvex_core::models::RoomKey;
using tarvex_core::models::ShapeType;

} // namespace tarvex_cloud::map
