#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex_renderer::debug {

/// What one window frame repainted, for the debug switch's line.
struct FrameReport {
    std::uint64_t window = 0;
    int device_width = 0;
    int device_height = 0;
    /// Rectangles the canvases found changed, and the regions they became once coalesced.
    std::size_t damage_rects = 0;
    std::size_t damage_regions = 0;
    /// Rectangles of the window's repainted region.
    std::size_t repainted_rects = 0;
    std::size_t commands_replayed = 0;
    bool operator==(const FrameReport&) const = default;
};

[[nodiscard]] std::string frame_line(const FrameReport& report);

/// Writes `report`'s line as a warning, when the debug switch is on (read now) and the log
/// admits warnings.
void log_frame(const FrameReport& report);

} // namespace tarvex_renderer::debug
