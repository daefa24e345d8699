#include "debug/frame_line.hpp"

#include "logging/log.hpp"
#include "switches/switches.hpp"

#include <fmt/format.h>

namespace tarvex_renderer::debug {

namespace {
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_renderer::debug"};
} // namespace

std::string frame_line(const FrameReport& report) {
    return fmt::format("window {} frame: device {}x{}, {} damage rects coalesced to {} regions, "
                       "{} rects repainted, {} commands replayed",
                       report.window, report.device_width, report.device_height,
                       report.damage_rects, report.damage_regions, report.repainted_rects,
                       report.commands_replayed);
}

void log_frame(const FrameReport& report) {
    if (!logging::enabled(logging::Level::Warn) || !switches::debug()) return;
    logging::warn(kLog, "{}", frame_line(report));
}

} // namespace tarvex_renderer::debug
