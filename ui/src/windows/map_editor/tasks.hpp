#pragma once

#include "task/task.hpp"
#include "windows/map_editor/mapper_handle.hpp"
#include "windows/map_editor/message.hpp"

#include <optional>

namespace tarvex_ui::windows::map_editor {

/// The exits drawn between two rooms of one area: `forward` leaves `source`, `back` (for a
/// two-way exit) leaves `target`.
struct ExitsToCreate {
    AreaId area;
    RoomNumber source = 0;
    RoomNumber target = 0;
    tarvex_cloud::map::NewExit forward;
    std::optional<tarvex_cloud::map::NewExit> back;
};

// The creations take their id from storage and wait for it, so they run on a worker.

/// Makes the exits, forward first; answers `ItemCreated` for their area, with no id.
[[nodiscard]] tarvex_toolkit::task::Task<Message> create_exits(SharedMapperHandle mapper,
                                                               ExitsToCreate exits);
/// Makes the label in `area`; answers `ItemCreated` with its id, none when storage refused it.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
create_label(SharedMapperHandle mapper, AreaId area, tarvex_cloud::map::NewLabel label);
/// Makes the shape in `area`; answers as `create_label` does.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
create_shape(SharedMapperHandle mapper, AreaId area, tarvex_cloud::map::NewShape shape);

} // namespace tarvex_ui::windows::map_editor
