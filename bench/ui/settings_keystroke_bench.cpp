#include "account/client/account_handle.hpp"
#include "app/app.hpp"
#include "windows/settings/message.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

namespace app = tarvex_ui::app;
namespace sessions = tarvex_ui::sessions;
namespace cloud_account = tarvex_cloud::account::client;
namespace settings_window = tarvex_ui::windows::settings;

constexpr int kSessions = 20;
constexpr std::uint64_t kWindow = 4;

app::AppState state_with_sessions() {
    app::AppState state;
    // Signed out, at a closed port: nothing in the measured path asks the service.
    state.cloud.handle = cloud_account::cloud_account_handle(
        "http://127.0.0.1:9", cloud_account::CredentialSlot(std::nullopt),
        tarvex_cloud::account::records::AccountCell(
            tarvex_cloud::account::records::CloudAccountSnapshot{}));
    for (int id = 1; id <= kSessions; ++id) {
        state.sessions.emplace(id,
                               sessions::SessionRecord{.id = static_cast<sessions::SessionId>(id),
                                                       .server_name = sessions::SharedText("realm"),
                                                       .runtime_tx = std::nullopt,
                                                       .stream = {}});
    }
    (void)app::app_update(state,
                          app::message::WindowOpened{tarvex_toolkit::window::WindowId{kWindow},
                                                     settings_window::Open{}});
    return state;
}

// One key typed into the command separator: the window's update, the merge into the current
// settings, the appearance published and every session's task built. No home folder: the
// save is left out, as it runs off the GUI thread.
void bm_settings_keystroke(benchmark::State& bench) {
    app::AppState state = state_with_sessions();
    const std::array<std::string, 5> texts = {";", ";;", ";;|", ";;|&", ";"};
    std::size_t key = 0;
    for (auto _ : bench) {
        auto task = app::app_update(
            state,
            app::message::Window{
                tarvex_toolkit::window::WindowId{kWindow},
                settings_window::boxed(settings_window::Preferences{
                    settings_window::preferences::SeparatorInput{texts[key++ % texts.size()]}})});
        benchmark::DoNotOptimize(task);
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_settings_keystroke)->Iterations(50)->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace
