// A window's boxes: panels and cards painted whole, as one antialiased path and in parts.
#include "controls/painting.hpp"
#include "support/qt_application.hpp"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace tarvex_toolkit;

// Chooses the function to time; both ways are registered with the same sizes, so their figures
// compare directly.
enum class Way { Parts, Path };

void bm_paint_box(benchmark::State& state, Way way) {
    tarvex_bench::qt_application();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Leaves 4 pixels free on each side of the box: 600 by 900 is painted into 608 by 908.
    QImage image(width + 8, height + 8, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the border at 0.9 alpha blends with what is under
    // it. Later rounds paint over the earlier ones without clearing.
    image.fill(Qt::white);
    QPainter painter(&image);
    const element::Border border{.color = element::Color::rgba(0.2, 0.2, 0.25, 0.9),
                                 .width = 1,
                                 .radius = element::Radius::all(6)};
    const std::optional<element::Background> fill =
        element::Background(element::Color::rgba(0.12, 0.13, 0.15, 1));
    const QRectF bounds(4, 4, width, height);
    for (auto _ : state) {
        if (way == Way::Parts) {
            controls::paint_box(painter, bounds, fill, border);
        } else {
            controls::paint_box_path(painter, bounds, fill, border);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    // Ends painting while the image still exists, as a paint device must outlive its painter.
    painter.end();
}
BENCHMARK_CAPTURE(bm_paint_box, parts, Way::Parts)
    ->Args({600, 900})
    ->Args({300, 60})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_paint_box, path, Way::Path)
    ->Args({600, 900})
    ->Args({300, 60})
    ->Unit(benchmark::kMicrosecond);

} // namespace
