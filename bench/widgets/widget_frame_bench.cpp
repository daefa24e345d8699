#include "api_entry.hpp"
#include "engine.hpp"
#include "extension/widgets_extension.hpp"
#include "fake_provider.hpp"
#include "reconcile/reconciler.hpp"
#include "render/render_context.hpp"
#include "session/runtime/gmcp/gmcp_ingest.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "sessions/pane_widget_layer.hpp"
#include "support/allocation_counter.hpp"
#include "support/qt_application.hpp"
#include "support/run_loop_session.hpp"
#include "support/script_tooling.hpp"
#include "testing/temp_dir.hpp"
#include "widget/widget_root.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace script_engine = tarvex_engine;
namespace element = tarvex_toolkit::element;
using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::ScriptCall;
using tarvex_records::terminal_text::SharedText;

// 100 HUD widgets over 200 bound props: each a column with a bound Text (hp) and a
// ProgressBar bound to hp and max; the values come from the server's GMCP vitals, or
// (SCRIPT_STATE) from a state the script writes from them.
constexpr std::string_view kHudModule = R"js(
import { createState } from "tarvex:core";
import { createWidget, Column, Text, ProgressBar } from "tarvex:widgets";
import gmcp from "tarvex:state/gmcp";
const vitals = createState("vitals");
const source = SCRIPT_STATE ? vitals : gmcp;
const prefix = SCRIPT_STATE ? "" : "Char.Vitals.";
for (let i = 0; i < 100; ++i) {
    const hp = BOUND ? source.bind(prefix + "hp" + i, { fallback: 0 }) : 42;
    const max = BOUND ? source.bind(prefix + "max", { fallback: 100 }) : 100;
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

// One Char.Vitals message as a server sends it, frame `n`.
std::string vitals_message(int n) {
    std::string data = R"({"max":100)";
    for (int i = 0; i < 100; ++i)
        data += ",\"hp" + std::to_string(i) + "\":" + std::to_string((n + i) % 100);
    return data + "}";
}

struct HudSession {
    // `bound`: the props follow the store; otherwise the same tree with the values given.
    explicit HudSession(bool bound = true, bool script_state = false) {
        session.state().home = home.path();
        session.state().server_name = SharedText("ice");
        const std::filesystem::path folder = home.path() / "ice" / "modules";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "hud.js")
            << "const BOUND = " << (bound ? "true" : "false") << ";\n"
            << "const SCRIPT_STATE = " << (script_state ? "true" : "false") << ";\n"
            << kHudModule;
        config.provider_factory = [this](const auto&) {
            return script_engine::IsolatePackages{.provider = provider};
        };
        config.extension_factory = tarvex_widgets::extension::widgets_extension_factory(root, {});
        auto built = script_engine::build_session_engine(
            tarvex_core::session::runtime::script_session(session.state()), [] {}, config);
        if (built) engine = std::move(*built);
        record.data.widget_root.emplace(root);
    }

    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    std::shared_ptr<tarvex_script::testing::FakeProvider> provider =
        std::make_shared<tarvex_script::testing::FakeProvider>();
    tarvex_widgets::widget::WidgetRoot root{
        std::make_shared<tarvex_platform::channel::WatchSender<std::uint64_t>>(
            tarvex_platform::channel::make_watch<std::uint64_t>(0).first)};
    script_engine::EngineConfig config{.entries = script_engine::api_entry_modules(),
                                       .tooling = tarvex_bench::script_tooling()};
    std::unique_ptr<tarvex_core::session::runtime::ScriptEngine> engine;
    // The GUI's record of the session, over the same registry.
    tarvex_ui::sessions::SessionRecord record;
};

// One view pass over every mounted widget, as a pane's widget layer makes it.
void render_all(const HudSession& hud, const tarvex_widgets::render::WidgetRegistries& registries) {
    const tarvex_widgets::render::RenderContextScope context(registries);
    const auto snapshot = hud.root.snapshot();
    for (const auto& [key, widget] : snapshot->widgets)
        benchmark::DoNotOptimize((*widget.render)());
}

bool mounted(benchmark::State& state, HudSession& hud) {
    if (hud.engine && hud.root.snapshot()->widgets.size() == 100) return true;
    // What the engine echoed says why.
    std::string shown = "the HUD module did not mount its widgets:";
    for (const auto& update : hud.session.state().output.pending())
        if (update.line) shown += " " + update.line->text;
    state.SkipWithError(shown.c_str());
    return false;
}

// One frame: the vitals written into the store (a GMCP message ingested, arg 0, or the
// script's own state written by a script call, arg 1), the turn's commit into the binding
// cells, then the main pane's widget layer as the GUI builds it, reconciled into Qt widgets,
// laid out and painted.
void bm_widget_frame(benchmark::State& state) {
    const bool script_state = state.range(0) != 0;
    HudSession hud(true, script_state);
    if (!mounted(state, hud)) return;
    auto body = hud.engine->add_script({}, "tick()");
    tarvex_bench::qt_application();
    QWidget host;
    host.resize(1024, 768);
    host.show();
    tarvex_toolkit::reconcile::Reconciler reconciler(host,
                                                     [](tarvex_toolkit::element::AnyMessage) {});
    reconciler.reconcile(
        tarvex_ui::sessions::pane_widget_layer(hud.record, 0, tarvex_ui::sessions::LayerPane::Main)
            .shared_node());
    QCoreApplication::processEvents();
    auto& runtime = hud.session.state();
    int frame = 0;
    const std::uint64_t allocations_before = tarvex_bench::allocations_so_far();
    for (auto _ : state) {
        if (script_state) {
            const auto args = std::make_shared<const std::vector<CallbackArgument>>();
            (void)hud.engine->run_compiled_body(ScriptCall{{}, *body, args, 0});
        } else {
            const std::string data = vitals_message(++frame);
            (void)tarvex_core::session::runtime::gmcp::gmcp_ingest_message(
                runtime.gmcp, runtime.store, runtime.catalogue, "Char.Vitals", data);
        }
        (void)tarvex_core::session::runtime::store::store_deliver_watches(runtime.store);
        reconciler.reconcile(tarvex_ui::sessions::pane_widget_layer(
                                 hud.record, 0, tarvex_ui::sessions::LayerPane::Main)
                                 .shared_node());
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(tarvex_bench::allocations_so_far() - allocations_before),
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(bm_widget_frame)->ArgName("script_state")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The view pass alone over the 200 bound props (arg 1) or over the same tree with the values
// given (arg 0): what the bound reads add, in time and in allocations per read.
void bm_widget_bound_reads(benchmark::State& state) {
    const bool bound = state.range(0) != 0;
    HudSession hud(bound);
    if (!mounted(state, hud)) return;
    const tarvex_widgets::render::WidgetRegistries registries;
    render_all(hud, registries);
    const std::uint64_t allocations_before = tarvex_bench::allocations_so_far();
    for (auto _ : state)
        render_all(hud, registries);
    constexpr double kBoundReads = 200;
    state.counters["allocations_per_prop"] = benchmark::Counter(
        static_cast<double>(tarvex_bench::allocations_so_far() - allocations_before) / kBoundReads,
        benchmark::Counter::kAvgIterations);
}
BENCHMARK(bm_widget_bound_reads)->ArgName("bound")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
