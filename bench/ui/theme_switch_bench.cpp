// A theme picked in the settings window with four windows open (main, automations, map editor,
// settings): the pick's update, then every open window viewed, reconciled and painted again, as
// the runner does after each drain.
#include "account/client/account_handle.hpp"
#include "app/app.hpp"
#include "reconcile/reconciler.hpp"
#include "support/percentile.hpp"
#include "support/window_frames.hpp"
#include "windows/automations/window.hpp"
#include "windows/main_window/window.hpp"
#include "windows/map_editor/ids.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/window.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace app = tarvex_ui::app;
namespace sessions = tarvex_ui::sessions;
namespace cloud_account = tarvex_cloud::account::client;
namespace windows = tarvex_ui::windows;
using tarvex_toolkit::window::WindowId;

constexpr WindowId kMain{1};
constexpr WindowId kAutomations{2};
constexpr WindowId kMapEditor{3};
constexpr WindowId kSettings{4};

// A map editor beside no session: it shows no maps, but its whole frame.
class NoMaps : public windows::map_editor::MapperHandle {
public:
    void set_disabled_areas(std::set<windows::map_editor::AreaId>) override {}
    void set_hidden_maps(std::set<windows::map_editor::AreaId>,
                         std::set<windows::map_editor::AtlasId>) override {}
};

// One open window of the application on a host of its own.
class OpenWindow {
public:
    OpenWindow(WindowId id, int width, int height)
        : id_(id), reconciler_(host_, [](tarvex_toolkit::element::AnyMessage) {}) {
        host_.resize(width, height);
        host_.show();
    }
    void draw(const app::AppState& state) {
        reconciler_.reconcile(app::app_view(state, id_).shared_node());
    }

private:
    QApplication& application_ = tarvex_bench::qt_application();
    WindowId id_;
    QWidget host_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
};

app::AppState four_windows() {
    app::AppState state;
    // Signed out, at a closed port: nothing in the measured path asks the service.
    state.cloud.handle = cloud_account::cloud_account_handle(
        "http://127.0.0.1:9", cloud_account::CredentialSlot(std::nullopt),
        tarvex_cloud::account::records::AccountCell(
            tarvex_cloud::account::records::CloudAccountSnapshot{}));
    const auto open = [&](WindowId id, app::WindowOpen what) {
        (void)app::app_update(state, app::message::WindowOpened{id, std::move(what)});
    };
    open(kMain, windows::main_window::Open{});
    open(kAutomations, windows::automations::Open{.server_name = sessions::SharedText("realm")});
    open(kMapEditor, windows::map_editor::Open{.mapper = std::make_shared<NoMaps>(),
                                               .server_name = sessions::SharedText("realm")});
    open(kSettings, windows::settings::Open{});
    (void)app::app_update(
        state,
        app::message::Window{kSettings, windows::settings::boxed(windows::settings::SelectSection{
                                            windows::settings::Section::Preferences})});
    return state;
}

void draw_all(std::vector<std::unique_ptr<OpenWindow>>& open, const app::AppState& state) {
    for (auto& window : open)
        window->draw(state);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each frame picks the next theme in the settings window and draws the four windows again.
void bm_theme_switch(benchmark::State& bench) {
    app::AppState state = four_windows();
    std::vector<std::unique_ptr<OpenWindow>> open;
    for (const WindowId id : {kMain, kAutomations, kMapEditor, kSettings})
        open.push_back(std::make_unique<OpenWindow>(id, 1024, 768));
    draw_all(open, state);
    const std::array<std::string, 4> themes = {"Solarized Light", "Dracula", "Catppuccin Latte",
                                               "Tarvex"};
    std::size_t next = 0;
    std::vector<double> frames;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        auto task = app::app_update(
            state,
            app::message::Window{kSettings, windows::settings::boxed(windows::settings::Preferences{
                                                windows::settings::preferences::ThemeSelected{
                                                    themes[next++ % themes.size()]}})});
        benchmark::DoNotOptimize(task);
        draw_all(open, state);
        frames.push_back(tarvex_bench::elapsed_ms(start));
    }
    bench.counters["p50_ms"] = tarvex_bench::percentile(frames, 0.5);
    bench.counters["p99_ms"] = tarvex_bench::percentile(frames, 0.99);
}
BENCHMARK(bm_theme_switch)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace
