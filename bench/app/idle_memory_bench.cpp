// The program's resident memory once it has started and one session is connected to the
// scripted game server, with no map: the real entry's start-up and windows, driven from inside
// their own event loop as a player would. Run alone (--benchmark_filter=bm_idle_memory): the
// figure is the whole process's, and the program makes Qt's application object itself.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "entry/run.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "testing/mud_server.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace e2e = tarvex_app::e2e;
using namespace std::chrono_literals;

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr auto kRunLimit = 120s;
// Start-up work that settles after the session is up (the first paints, the scripts' first
// event-loop turns) is let finish before the figure is read.
constexpr auto kSettle = 3s;

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / kBytesPerMegabyte; }

// A game server "ice" on the scripted server's port, with a profile "Ayla".
void write_server(const std::filesystem::path& home, std::uint16_t port) {
    namespace config = tarvex_records::server_config;
    std::filesystem::create_directories(home / "ice" / "profiles" / "Ayla");
    (void)config::update_server_config(
        home, "ice",
        {.host = "127.0.0.1", .port = port, .trusted_link_hosts = {}, .trust_all_links = false});
    std::ofstream(home / "ice" / "profiles" / "Ayla" / "profile.json")
        << config::profile_config_to_json({.caption = "Ayla the Bold", .send_on_connect = ""});
}

void bm_idle_memory(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    tarvex_testing::TempDir dir;
    const std::filesystem::path home = dir.path() / "data";
    // No cloud service, no package registry: their checks go to a closed loopback port.
    if (auto prepared = e2e::prepare_desktop_home(home); !prepared) {
        state.SkipWithError(prepared.error().full_text().c_str());
        return;
    }
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    write_server(home, mud.port());
    mud.send_line("Welcome to the test realm.");
    mud.send("23H 100M 83V > ");

    // What the program's entry does before its windows.
    tarvex_app::entry::name_main_thread();
    tarvex_app::entry::start_script_tooling();
    const std::uint64_t before_windows = tarvex_testing::resident_bytes();

    std::uint64_t connected = 0;
    bool opened = false;
    for (auto _ : state) {
        const auto script = [&](e2e::GuiDriver& gui) {
            if (!gui.wait_until([&] { return gui.windows().size() == 1; })) return;
            if (QWidget* empty = gui.wait_for("empty-connect", 5s)) gui.click(*empty);
            if (QWidget* server = gui.wait_for("connect-server-row-ice", 5s)) gui.click(*server);
            QWidget* connect = gui.wait_for("connect-profile-connect-Ayla");
            if (connect == nullptr) return;
            gui.click(*connect);
            opened = gui.wait_until([&] { return mud.has_client() && mud.script_done(); });
            gui.wait_until([] { return false; }, kSettle);
            connected = tarvex_testing::resident_bytes();
            e2e::close_main_window(gui);
        };
        const e2e::DrivenRun run = e2e::run_driven_gui(&io, script, kRunLimit);
        (void)tarvex_app::entry::close_sessions_and_join(10s);
        if (!run.gui || !opened) {
            state.SkipWithError("the session did not open");
            return;
        }
    }
    tarvex_app::entry::stop_script_tooling();
    state.counters["rss_mb"] = megabytes(connected);
    state.counters["rss_mb_before_windows"] = megabytes(before_windows);
}
BENCHMARK(bm_idle_memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
