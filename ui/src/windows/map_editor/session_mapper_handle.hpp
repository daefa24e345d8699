#pragma once

#include "session/runtime/mapper.hpp"
#include "windows/map_editor/mapper_handle.hpp"

namespace tarvex_ui::windows::map_editor {

/// The editor's view of a session's own mapper: the user's choices go to that mapper, so the
/// editor and the session see the same maps.
[[nodiscard]] SharedMapperHandle
session_mapper_handle(tarvex_core::session::runtime::SharedMapper mapper);

} // namespace tarvex_ui::windows::map_editor
