#pragma once

#include "subscription/subscription.hpp"
#include "windows/map_editor/message.hpp"

#include <memory>

namespace tarvex_maps::mapper {
class Mapper;
} // namespace tarvex_maps::mapper

namespace tarvex_ui::windows::map_editor {

/// `SnapshotPublished` for what `maps` holds when the stream starts, then for each snapshot it
/// announces (several announced while the window was busy come as the newest). Holds the mapper
/// weakly and ends with it; known by the window and the mapper.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
published_snapshots(WindowId window, const std::shared_ptr<tarvex_maps::mapper::Mapper>& maps);

} // namespace tarvex_ui::windows::map_editor
