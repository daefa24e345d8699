#include "extension/widgets_extension.hpp"
#include "fake_provider.hpp"
#include "render/render_context.hpp"
#include "session/runtime/script_engine/api_entry.hpp"
#include "session/runtime/script_engine/engine.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "support/run_loop_session.hpp"
#include "testing/temp_dir.hpp"
#include "widget/widget_root.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace script_engine = tarvex_core::session::runtime::script_engine;
namespace element = tarvex_toolkit::element;
using tarvex_core::session::SharedText;
using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::ScriptCall;

// 100 HUD widgets over 200 bound props: each a column with a bound Text (hp of max) and a
// ProgressBar bound to the same two values; a tick writes every hp as the GMCP vitals handler
// of a script would.
constexpr std::string_view kHudModule = R"js(
import { createState } from "tarvex:core";
import { createWidget, Column, Text, ProgressBar } from "tarvex:widgets";
const vitals = createState("vitals");
for (let i = 0; i < 100; ++i) {
    const hp = vitals.bind("hp" + i, { fallback: 0 });
    const max = vitals.bind("max", { fallback: 100 });
    createWidget("hud" + i, Column({ spacing: 4 }, [
        Text({ size: 14 }, ["HP ", hp]),
        ProgressBar({ value: hp, max: max, height: 8 }),
    ]));
}
let n = 0;
globalThis.tick = () => {
    n += 1;
    const next = { max: 100 };
    for (let i = 0; i < 100; ++i) next["hp" + i] = (n + i) % 100;
    vitals.set(next);
};
)js";

struct HudSession {
    HudSession() {
        session.state().home = home.path();
        session.state().server_name = SharedText("ice");
        const std::filesystem::path folder = home.path() / "ice" / "modules";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "hud.js") << kHudModule;
        config.provider_factory = [this](const auto&) {
            return script_engine::IsolatePackages{.provider = provider};
        };
        config.extension_factory = tarvex_widgets::extension::widgets_extension_factory(root, {});
        auto built = script_engine::build_session_engine(
            session.state(), [] {}, config);
        if (built) engine = std::move(*built);
    }

    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    std::shared_ptr<tarvex_script::testing::FakeProvider> provider =
        std::make_shared<tarvex_script::testing::FakeProvider>();
    tarvex_widgets::widget::WidgetRoot root{
        std::make_shared<tarvex_platform::channel::WatchSender<std::uint64_t>>(
            tarvex_platform::channel::make_watch<std::uint64_t>(0).first)};
    script_engine::EngineConfig config{.entries = script_engine::api_entry_modules()};
    std::unique_ptr<tarvex_core::session::runtime::ScriptEngine> engine;
};

// One frame: the script's vitals write, the turn's commit into the binding cells, then the
// view pass of every mounted widget as a pane's widget layer makes it (painting is Qt's).
void bm_widget_frame(benchmark::State& state) {
    HudSession hud;
    if (!hud.engine || hud.root.snapshot()->widgets.size() != 100) {
        state.SkipWithError("the HUD module did not mount its widgets");
        return;
    }
    auto body = hud.engine->add_script({}, "tick()");
    const tarvex_widgets::render::WidgetRegistries registries;
    for (auto _ : state) {
        const auto args = std::make_shared<const std::vector<CallbackArgument>>();
        (void)hud.engine->run_compiled_body(ScriptCall{{}, *body, args, 0});
        (void)tarvex_core::session::runtime::store::store_deliver_watches(
            hud.session.state().store);
        const tarvex_widgets::render::RenderContextScope context(registries);
        const auto snapshot = hud.root.snapshot();
        for (const auto& [key, widget] : snapshot->widgets)
            benchmark::DoNotOptimize((*widget.render)());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_widget_frame)->Unit(benchmark::kMillisecond);

} // namespace
