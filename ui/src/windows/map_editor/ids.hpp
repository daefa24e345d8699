#pragma once

#include "components/mapper_handle/mapper_handle.hpp"

#include <cstdint>

namespace tarvex_ui::windows::map_editor {

using tarvex_records::map_keys::AtlasId;
using tarvex_records::settings::AreaId;
using RoomNumber = std::int32_t;
using MapObjectId = tarvex_platform::uuid::Uuid;

/// The maps the editor shows: a session's own mapper, or one of its own.
using components::MapperHandle;
using components::SharedMapperHandle;

} // namespace tarvex_ui::windows::map_editor
