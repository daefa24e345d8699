#pragma once

#include "components/mapper_handle/mapper_handle.hpp"
#include "session/runtime/mapper.hpp"

namespace tarvex_ui::sessions {

/// A map editor's handle on a session's own mapper: the user's choices go to that mapper, so the
/// editor and the session see the same maps.
[[nodiscard]] components::SharedMapperHandle
session_mapper_handle(tarvex_core::session::runtime::SharedMapper mapper);

} // namespace tarvex_ui::sessions
