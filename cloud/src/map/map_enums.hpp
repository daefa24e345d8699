#pragma once

#include "map_keys/map_scopes.hpp"
#include "map_keys/model_enums.hpp"
#include "map_keys/room_key.hpp"
#include "settings/settings.hpp"

// The map's identifiers and enumerations are the core records' own, so that the session
// runtime, the scripts and the GUI name rooms and exits with the same types as the records.
// Each enumeration is written, read and displayed by its variant name (`json::variant_name`,
// `json::variant_from_name`).

namespace tarvex_cloud::map {

using tarvex_records::map_keys::AtlasId;
using tarvex_records::map_keys::Direction;
using tarvex_records::map_keys::ExitStyle;
using tarvex_records::map_keys::LabelHorizontalAlign;
using tarvex_records::map_keys::LabelVerticalAlign;
using tarvex_records::map_keys::RoomKey;
using tarvex_records::map_keys::ShapeType;
using tarvex_records::settings::AreaId;

} // namespace tarvex_cloud::map
