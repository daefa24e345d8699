#include "element/element.hpp"
#include "reconcile/reconciler.hpp"
#include "support/qt_application.hpp"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

namespace {

using namespace tarvex_toolkit::element;

struct Pressed {
    int row;
};
struct Typed {
    std::string value;
};
using Message = std::variant<Pressed, Typed>;

constexpr int kRows = 400;

// A window of 2,000 elements: 400 rows of five (row, label, value, button, button text).
// Every frame one value text changes; the rest is rebuilt identical.
Element<Message> window_view(int frame) {
    auto rows = column<Message>().spacing(2).padding(8);
    for (int index = 0; index < kRows; ++index) {
        const std::string value = index == frame % kRows ? "changed " + std::to_string(frame)
                                                         : "value " + std::to_string(index);
        rows.push(row<Message>({
                                   text("label " + std::to_string(index)).size(13),
                                   text(value).size(13),
                                   button<Message>(text("open")).on_press(Pressed{index}).into(),
                               })
                      .spacing(6));
    }
    return rows;
}

void bm_view_rebuild(benchmark::State& state) {
    tarvex_bench::qt_application();
    QWidget host;
    host.resize(1024, 768);
    host.show();
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](AnyMessage) {});
    reconciler.reconcile(window_view(0).shared_node());
    QCoreApplication::processEvents();
    int frame = 1;
    for (auto _ : state) {
        reconciler.reconcile(window_view(frame++).shared_node());
        // The layout and paint the changed text asks for belong to the frame too.
        QCoreApplication::processEvents();
    }
    state.counters["elements"] = kRows * 5;
}
BENCHMARK(bm_view_rebuild)->Unit(benchmark::kMicrosecond);

void bm_view_build_only(benchmark::State& state) {
    int frame = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window_view(frame++));
    }
}
BENCHMARK(bm_view_build_only)->Unit(benchmark::kMicrosecond);

} // namespace
