#pragma once

#include "subscription/subscription.hpp"
#include "windows/map_editor/message.hpp"

#include <chrono>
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

/// The window's beat at `at`, with the sync queue and generation of `maps` (none without).
[[nodiscard]] Tick window_beat(const tarvex_maps::mapper::Mapper* maps,
                               std::chrono::steady_clock::time_point at);

} // namespace tarvex_ui::windows::map_editor
