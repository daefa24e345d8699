#pragma once

#include "mapper/mapper.hpp"
#include "task/task.hpp"
#include "windows/map_editor/area_list/area_write.hpp"
#include "windows/map_editor/message.hpp"

#include <memory>
#include <string_view>

// The area list's writes of the mapper.
namespace tarvex_ui::windows::map_editor::area_list {

/// Where the area list's writes go: the mapper, on the GUI thread in the order of the updates
/// that asked for them.
struct AreaWriter {
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper;
    /// Makes `write` unless the maps now refuse it (a renamed, deleted or moved map gone, or no
    /// longer the user's to change so); answers with the maps after it.
    [[nodiscard]] AreasWritten call(AreaWrite write) const;
};

/// The name of `write_areas`'s task.
inline constexpr std::string_view kWriteAreasTask = "map editor: write maps";

/// Makes `write` on `mapper` before the window's next message, answering `AreasWritten` before
/// any message queued meanwhile.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
write_areas(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, AreaWrite write);

} // namespace tarvex_ui::windows::map_editor::area_list
