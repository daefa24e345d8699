#include "element/element.hpp"
#include "widget/widget_root.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using tarvex_widgets::widget::WidgetKey;
using tarvex_widgets::widget::WidgetRoot;

const std::string kCreator = R"({"kind":"user"})";

// One mount and one unmount among `range(0)` widgets already mounted: each write copies the
// map once, which is what a script re-mounting its HUD from a store watch pays.
void bm_widget_registry_write(benchmark::State& state) {
    WidgetRoot root(std::make_shared<tarvex_platform::channel::WatchSender<std::uint64_t>>(
        tarvex_platform::channel::make_watch<std::uint64_t>(0).first));
    const auto render = std::make_shared<const tarvex_widgets::extension::RenderProcedure>(
        [] { return tarvex_toolkit::element::text("hud").shared_node(); });
    for (std::int64_t index = 0; index < state.range(0); ++index) {
        root.upsert({kCreator, "widget " + std::to_string(index)}, render, std::nullopt);
    }
    const WidgetKey key{kCreator, "hud"};
    for (auto _ : state) {
        root.upsert(key, render, 3);
        root.remove(key);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(bm_widget_registry_write)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
