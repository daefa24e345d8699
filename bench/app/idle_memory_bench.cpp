// The program's resident memory once it has started and one session is connected to the
// scripted game server, with no map; and the same session's start-up load of a big local map.
// The real program, started on a fresh home folder on a private X server and clicked through its
// connect dialog as a player would. The figures are read from the program's /proc entry and its
// session log, so they hold the program's own work and nothing of this one.
#include "map_generator/seeded_maps.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "settings/settings.hpp"
#include "storage/local_store.hpp"
#include "support/seeded_store.hpp"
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
#include <optional>
#include <sstream>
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

// A private X server, the scripted game server and a home folder on it, where the program is
// started and clicked through to a session. `error` says what could not be set up.
class Stage {
public:
    Stage() : mud_(io_) {
        if (!tarvex_testing::Xvfb::is_installed() || !tarvex_testing::find_program("xdotool")) {
            error_ = "needs Xvfb and xdotool";
            return;
        }
        auto xvfb = tarvex_testing::Xvfb::start();
        if (!xvfb) {
            error_ = xvfb.error().full_text();
            return;
        }
        xvfb_.emplace(std::move(*xvfb));
        if (!write_home(home(), mud_.port())) error_ = "the home folder could not be written";
    }

    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] fs::path home() const { return dir_.path() / "data"; }
    [[nodiscard]] tarvex_testing::MudServer& mud() { return mud_; }

    /// Serves the game server until `done` holds; false after `limit`.
    bool wait(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        return tarvex_testing::wait_until(limit, [&] {
            io_.poll();
            return done();
        });
    }

    /// The program, once `opened` holds after the clicks that open a session; null with the
    /// reason in `error` when it did not get that far.
    std::optional<tarvex_testing::ChildProcess> open_session(const std::function<bool()>& opened) {
        const std::string& display = xvfb_->display();
        auto program = tarvex_testing::ChildProcess::start(
            measured_program(),
            {.arguments = {"--data-dir", home().string()},
             .environment = {{"DISPLAY", display},
                             {"QT_QPA_PLATFORM", "xcb"},
                             // No keyring here: fail at once instead of starting a bus.
                             {"DBUS_SESSION_BUS_ADDRESS",
                              "unix:path=" + (dir_.path() / "no-bus").string()}},
             .unset = {"WAYLAND_DISPLAY"},
             .output = dir_.path() / "program.output.txt"});
        if (!program) {
            error_ = program.error().full_text();
            return std::nullopt;
        }
        std::string window;
        wait(kWindowDeadline, [&] {
            auto windows = tarvex_testing::visible_windows_of(display, program->pid());
            if (windows && !windows->empty()) window = windows->front();
            return !window.empty() || !program->is_running();
        });
        if (window.empty()) {
            error_ = "the program showed no window";
            return std::nullopt;
        }
        for (const Click click : {kEmptyConnect, kServerRow, kProfileConnect}) {
            // Each click waits for the dialog the one before opened to settle.
            wait(1s, [] { return false; });
            (void)tarvex_testing::click_in_window(display, window, click.x, click.y);
        }
        if (!wait(kConnectDeadline, opened)) {
            (void)tarvex_testing::save_window_picture(display, window,
                                                      dir_.path() / "not_connected.png");
            error_ = "the session did not open";
            return std::nullopt;
        }
        return std::move(*program);
    }

private:
    std::optional<tarvex_testing::Xvfb> xvfb_;
    tarvex_testing::TempDir dir_;
    boost::asio::io_context io_;
    tarvex_testing::MudServer mud_;
    std::string error_;
};

void bm_idle_memory(benchmark::State& state) {
    Stage stage;
    if (!stage.error().empty()) {
        state.SkipWithError(stage.error().c_str());
        return;
    }
    stage.mud().send_line("Welcome to the test realm.");
    stage.mud().send("23H 100M 83V > ");
    tarvex_testing::ProcessMemory memory;
    for (auto _ : state) {
        auto program = stage.open_session(
            [&] { return stage.mud().has_client() && stage.mud().script_done(); });
        if (!program) {
            state.SkipWithError(stage.error().c_str());
            return;
        }
        stage.wait(kSettle, [] { return false; });
        memory = tarvex_testing::process_memory(program->pid());
        program->stop();
    }
    state.counters["rss_mb"] = megabytes(memory.resident);
    state.counters["anon_mb"] = megabytes(memory.anonymous);
    state.counters["file_mb"] = megabytes(memory.file);
    state.counters["threads"] = static_cast<double>(memory.threads);
}
BENCHMARK(bm_idle_memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figure of the load line a session's log holds: "Loaded N map areas ... in Nms.".
std::optional<double> logged_load_ms(const fs::path& logs) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            const std::size_t in = line.rfind(" in ");
            if (line.find("Loaded ") == std::string::npos || in == std::string::npos ||
                !line.ends_with("ms.")) {
                continue;
            }
            return std::stod(line.substr(in + 4, line.size() - in - 7));
        }
    }
    return std::nullopt;
}

// The real program's session loading the local map of `shape` at its start, as a player's
// session does: the load line's figure, the wait from the session log's opening at the session's
// start to that line in it (which it reaches within a second), and the program's peak memory.
void bm_program_map_load(benchmark::State& state, tarvex_testing::maps::MapShape shape) {
    constexpr auto kLoadDeadline = 600s;
    Stage stage;
    if (!stage.error().empty()) {
        state.SkipWithError(stage.error().c_str());
        return;
    }
    const std::size_t files = tarvex_bench::fill_seeded_store(
        tarvex_maps::storage::local_store_dir(stage.home() / "ice"), shape);
    stage.mud().send_line("Welcome to the test realm.");
    // The session log opens as the session starts, before its maps load.
    const fs::path logs = stage.home() / "ice" / "logs";
    std::optional<double> load_ms;
    double wait_ms = 0;
    tarvex_testing::ProcessMemory memory;
    for (auto _ : state) {
        auto program = stage.open_session([&] { return fs::exists(logs); });
        if (!program) {
            state.SkipWithError(stage.error().c_str());
            return;
        }
        const auto opened_at = std::chrono::steady_clock::now();
        stage.wait(kLoadDeadline, [&] {
            load_ms = logged_load_ms(logs);
            return load_ms.has_value() || !program->is_running();
        });
        wait_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened_at)
                .count();
        memory = tarvex_testing::process_memory(program->pid());
        program->stop();
        if (!load_ms) {
            state.SkipWithError("no load line reached the session log");
            return;
        }
    }
    state.counters["load_line_ms"] = *load_ms;
    state.counters["logged_after_ms"] = wait_ms;
    state.counters["area_files"] = static_cast<double>(files);
    state.counters["peak_mb"] = megabytes(memory.peak);
    state.counters["rss_mb"] = megabytes(memory.resident);
}
BENCHMARK_CAPTURE(bm_program_map_load, published, tarvex_testing::maps::published_game_shape())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(bm_program_map_load, user_2_3m, tarvex_testing::maps::user_map_shape())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
