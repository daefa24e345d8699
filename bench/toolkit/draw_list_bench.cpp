// What finding a canvas's damage costs: two recorded frames of 20,000 commands compared, and
// 1,000 changed rectangles coalesced into regions.
#include "canvas/draw_list.hpp"

#include "canvas/text_cache.hpp"
#include "damage/coalesce.hpp"
#include "support/qt_application.hpp"

#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;
namespace damage = tarvex_renderer::damage;

// Boxes and exit lines count alike towards this number. At ten to a group it makes 2,000 groups.
constexpr int kCommands = 20000;

/// A map-like frame: rooms as boxes with outlines, exits as lines, a label now and then, in
/// groups under their own transforms and clips; the room `changed` in another colour.
canvas::detail::DrawList map_frame(int changed) {
    canvas::RecordingFrame frame({1920, 1080});
    const canvas::Stroke outline{.paint = element::Color::rgb(0.2, 0.25, 0.3), .width = 1};
    int drawn = 0;
    for (int group = 0; drawn < kCommands; ++group) {
        frame.push();
        // Groups stand 40 to a row in cells of 48 by 40, so group 1000 lands at (0, 1000). Row 27
        // starts at 1080, so it and the rows after it lie below the frame, though the same calls
        // are made for them.
        frame.translate({static_cast<float>(group % 40) * 48, static_cast<float>(group / 40) * 40});
        frame.push_clip({0, 0, 48, 40});
        for (int room = 0; room < 10 && drawn < kCommands; ++room, ++drawn) {
            const auto x = static_cast<float>(room % 5) * 9;
            const auto y = static_cast<float>(room / 5) * 18;
            // Only boxes take this colour. Drawing 10,000 is room 0 of group 1000 and so a box; a
            // `changed` ending in 3 or 7 would fall on a line and leave the frame as it was.
            const element::Color fill = drawn == changed ? element::Color::rgb(0.9, 0.2, 0.2)
                                                         : element::Color::rgb(0.4, 0.55, 0.7);
            if (room % 4 == 3) {
                frame.stroke(canvas::Path::line({x, y}, {x + 9, y}), outline);
            } else {
                frame.fill(canvas::Path::rounded_rectangle({x, y, 7, 7}, element::Radius::all(1)),
                           fill);
            }
        }
        frame.pop_clip();
        frame.pop();
    }
    return frame.take_list();
}

void bm_draw_list_compare(benchmark::State& state) {
    // Has to come before the widget, which Qt can't make without an application. The widget is
    // never shown and only lends its resolution and font.
    tarvex_bench::qt_application();
    QWidget device;
    canvas::detail::TextCache texts;
    const canvas::detail::Measure measure{.texts = texts,
                                          .dpi = static_cast<double>(device.logicalDpiY()),
                                          .base_font = device.font(),
                                          .ratio = 1};
    // No drawing has the number -1, so the two frames differ in one box. Both are recorded before
    // the loop to keep recording out of the time.
    const canvas::detail::DrawList before(map_frame(-1));
    const canvas::detail::DrawList after(map_frame(kCommands / 2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(canvas::detail::damage_between(before, after, measure));
    }
    state.counters["commands"] = static_cast<double>(after.size());
}
BENCHMARK(bm_draw_list_compare)->Unit(benchmark::kMicrosecond);

void bm_coalesce_damage(benchmark::State& state) {
    constexpr int kRects = 1000;
    // The fixed seed gives the same rectangles on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, 1900);
    std::uniform_real_distribution<float> y(0, 1060);
    std::uniform_real_distribution<float> side(1, 40);
    std::vector<damage::DamageRect> rects;
    // Braces evaluate left to right, so the order of the draws is fixed. A rectangle may cross the
    // screen's edge: 1900 + 40 is 1940.
    for (int i = 0; i < kRects; ++i)
        rects.push_back({x(random), y(random), side(random), side(random)});
    const damage::DamageRect screen{0, 0, 1920, 1080};
    for (auto _ : state) {
        benchmark::DoNotOptimize(damage::coalesce_damage(rects, screen));
    }
}
BENCHMARK(bm_coalesce_damage)->Unit(benchmark::kMicrosecond);

} // namespace
