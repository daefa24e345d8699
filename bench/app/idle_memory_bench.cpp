// The program's resident memory once it has started and one session is connected to the
// scripted game server, with no map: the real program, started on a fresh home folder on a
// private X server and clicked through its connect dialog as a player would. The figure is read
// from the program's /proc entry, so it holds the program's own code and nothing of this one.
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "settings/settings.hpp"
#include "testing/child_process.hpp"
#include "testing/mud_server.hpp"
#include "testing/process_memory.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "testing/x11_window.hpp"
#include "testing/xvfb.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr auto kWindowDeadline = 30s;
constexpr auto kConnectDeadline = 30s;
// Start-up work that settles after the session is up (the first paints, the scripts' first
// event-loop turns) is let finish before the figure is read.
constexpr auto kSettle = 3s;
// No cloud service, no package registry: their checks go to a closed loopback port.
constexpr const char* kClosedLoopbackUrl = "http://127.0.0.1:1";

// Where the clicks land in the 1024 by 768 main window: the empty pane's "Connect to a server",
// then in the connect dialog the server "ice" and its profile's connect button.
struct Click {
    int x;
    int y;
};
constexpr Click kEmptyConnect{512, 486};
constexpr Click kServerRow{211, 175};
constexpr Click kProfileConnect{744, 305};

// Another build of the program may be measured in this one's place, to compare two builds.
const char* measured_program() {
    const char* other = std::getenv("TARVEX_MEASURED_PROGRAM");
    return other != nullptr && *other != '\0' ? other : TARVEX_PROGRAM;
}

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / kBytesPerMegabyte; }

// A home folder with a game server "ice" on the scripted server's port and a profile "Ayla".
bool write_home(const fs::path& home, std::uint16_t port) {
    namespace config = tarvex_records::server_config;
    fs::create_directories(home / "ice" / "profiles" / "Ayla");
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_default();
    settings.api_base_url = kClosedLoopbackUrl;
    settings.auto_check_for_updates = false;
    if (!tarvex_records::settings::settings_save(home, settings)) return false;
    if (!config::update_server_config(home, "ice",
                                      {.host = "127.0.0.1",
                                       .port = port,
                                       .trusted_link_hosts = {},
                                       .trust_all_links = false})) {
        return false;
    }
    std::ofstream(home / "ice" / "profiles" / "Ayla" / "profile.json")
        << config::profile_config_to_json({.caption = "Ayla the Bold", .send_on_connect = ""});
    return true;
}

void bm_idle_memory(benchmark::State& state) {
    if (!tarvex_testing::Xvfb::is_installed() || !tarvex_testing::find_program("xdotool")) {
        state.SkipWithError("needs Xvfb and xdotool");
        return;
    }
    auto xvfb = tarvex_testing::Xvfb::start();
    if (!xvfb) {
        state.SkipWithError(xvfb.error().full_text().c_str());
        return;
    }
    const std::string& display = xvfb->display();
    tarvex_testing::TempDir dir;
    const fs::path home = dir.path() / "data";
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    if (!write_home(home, mud.port())) {
        state.SkipWithError("the home folder could not be written");
        return;
    }
    mud.send_line("Welcome to the test realm.");
    mud.send("23H 100M 83V > ");
    const auto wait = [&](std::chrono::milliseconds limit, const std::function<bool()>& done) {
        return tarvex_testing::wait_until(limit, [&] {
            io.poll();
            return done();
        });
    };

    tarvex_testing::ProcessMemory memory;
    for (auto _ : state) {
        auto program = tarvex_testing::ChildProcess::start(
            measured_program(),
            {.arguments = {"--data-dir", home.string()},
             .environment = {{"DISPLAY", display},
                             {"QT_QPA_PLATFORM", "xcb"},
                             // No keyring here: fail at once instead of starting a bus.
                             {"DBUS_SESSION_BUS_ADDRESS",
                              "unix:path=" + (dir.path() / "no-bus").string()}},
             .unset = {"WAYLAND_DISPLAY"},
             .output = dir.path() / "program.output.txt"});
        if (!program) {
            state.SkipWithError(program.error().full_text().c_str());
            return;
        }
        std::string window;
        wait(kWindowDeadline, [&] {
            auto windows = tarvex_testing::visible_windows_of(display, program->pid());
            if (windows && !windows->empty()) window = windows->front();
            return !window.empty() || !program->is_running();
        });
        if (window.empty()) {
            state.SkipWithError("the program showed no window");
            return;
        }
        for (const Click click : {kEmptyConnect, kServerRow, kProfileConnect}) {
            // Each click waits for the dialog the one before opened to settle.
            wait(1s, [] { return false; });
            (void)tarvex_testing::click_in_window(display, window, click.x, click.y);
        }
        const bool opened =
            wait(kConnectDeadline, [&] { return mud.has_client() && mud.script_done(); });
        if (!opened) {
            (void)tarvex_testing::save_window_picture(display, window,
                                                      dir.path() / "not_connected.png");
            state.SkipWithError("the session did not open");
            return;
        }
        wait(kSettle, [] { return false; });
        memory = tarvex_testing::process_memory(program->pid());
        program->stop();
    }
    state.counters["rss_mb"] = megabytes(memory.resident);
    state.counters["anon_mb"] = megabytes(memory.anonymous);
    state.counters["file_mb"] = megabytes(memory.file);
    state.counters["threads"] = static_cast<double>(memory.threads);
}
BENCHMARK(bm_idle_memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
