/*
 * Pins the text of the per-frame debug line and the conditions under which it is written. The
 * first test formats a fixed report, the second logs copies of it while the switch and the log
 * level change.
 */
#include "debug/frame_line.hpp"

#include "logging/log.hpp"
#include "switches/switches.hpp"
#include "testing/captured_log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvex_renderer::debug {
namespace {

namespace logging = tarvex_platform::logging;

constexpr FrameReport kReport{.window = 7,
                              .device_width = 2048,
                              .device_height = 1536,
                              .damage_rects = 5,
                              .damage_regions = 2,
                              .repainted_rects = 3,
                              .commands_replayed = 41};

TEST(FrameLine, NamesTheWindowItsSizeItsDamageAndTheCommandsReplayed) {
    EXPECT_EQ(frame_line(kReport), "window 7 frame: device 2048x1536, 5 damage rects coalesced "
                                   "to 2 regions, 3 rects repainted, 41 commands replayed");
}

TEST(FrameLine, IsWrittenWhileTheSwitchIsPresentAndWarningsAreLogged) {
    tarvex_testing::CapturedLog& log = tarvex_testing::CapturedLog::instance();
    // The captured log is shared and keeps earlier lines, so each step logs its own window number
    // and counts the lines naming it.
    const auto lines = [&](std::uint64_t window) {
        FrameReport report = kReport;
        report.window = window;
        log_frame(report);
        return log.lines_with(fmt::format("tarvex_renderer::debug: window {} frame", window))
            .size();
    };
    unsetenv(switches::kDebug);
    EXPECT_EQ(lines(101), 0U);
    setenv(switches::kDebug, "0", 1);
    EXPECT_EQ(lines(102), 1U) << "\"0\" counts as present";
    setenv(switches::kDebug, "", 1);
    EXPECT_EQ(lines(103), 1U);
    // The switch is still present here, so the missing line can be due to the level alone.
    logging::set_max_level(logging::Level::Error);
    EXPECT_EQ(lines(104), 0U) << "a log that drops warnings writes no line";
    // The level and the environment outlive this test, so both are set again for later ones.
    logging::set_max_level(logging::Level::Info);
    unsetenv(switches::kDebug);
}

} // namespace
} // namespace tarvex_renderer::debug
