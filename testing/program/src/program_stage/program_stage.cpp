/*
 * Prepares what a test needs to drive the real program: a private X display, a home folder with
 * one server and one profile, and a game server living in this process. The constructor sets these
 * up in order and records in error_ what failed. open_session then starts the program against
 * them, finds its window and makes three fixed clicks towards a session. Waiting goes through
 * wait, which also polls io_, so the game server does its work on the calling thread while the
 * test waits.
 */
#include "program_stage/program_stage.hpp"

#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "settings/settings.hpp"
#include "testing/run_until.hpp"
#include "testing/x11_window.hpp"

#include <fstream>

namespace tarvex_testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowDeadline = 30s;
constexpr auto kConnectDeadline = 30s;
// No cloud service, no package registry: their checks go to a closed loopback port.
constexpr const char* kClosedLoopbackUrl = "http://127.0.0.1:1";

// Where the clicks land in the 1024 by 768 main window: the empty pane's "Connect to a server",
// then in the connect dialog the server "ice" and its profile's connect button.
constexpr Click kEmptyConnect{512, 486};
constexpr Click kServerRow{211, 175};
constexpr Click kProfileConnect{744, 305};

bool write_home(const fs::path& home, std::uint16_t port) {
    namespace config = tarvex_records::server_config;
    // std::ofstream creates no directories, so the profile's folder must exist before profile.json
    // is opened. create_directories makes the parents too.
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

} // namespace

ProgramStage::ProgramStage(std::string program) : program_(std::move(program)), mud_(io_) {
    if (!Xvfb::is_installed() || !find_program("xdotool")) {
        error_ = "needs Xvfb and xdotool";
        return;
    }
    auto xvfb = Xvfb::start();
    if (!xvfb) {
        error_ = xvfb.error().full_text();
        return;
    }
    xvfb_.emplace(std::move(*xvfb));
    if (!write_home(home(), mud_.port())) error_ = "the home folder could not be written";
}

// poll runs the handlers that are ready and returns, so done is tested between bursts of serving.
// Without it the game server could not answer while the program connects.
bool ProgramStage::wait(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    return wait_until(limit, [&] {
        io_.poll();
        return done();
    });
}

std::optional<ChildProcess> ProgramStage::open_session(const std::function<bool()>& opened) {
    if (!xvfb_) return std::nullopt;
    const std::string& display = xvfb_->display();
    auto program = ChildProcess::start(
        program_, {.arguments = {"--data-dir", home().string()},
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
    // window_ may still hold the id from an earlier run, which would end the wait below at once
    // with a stale window.
    window_.clear();
    std::string& window = window_;
    wait(kWindowDeadline, [&] {
        auto windows = visible_windows_of(display, program->pid());
        if (windows && !windows->empty()) window = windows->front();
        // Stopping when the program has exited avoids sitting out the deadline; the empty check
        // below covers that case and a timeout alike.
        return !window.empty() || !program->is_running();
    });
    if (window.empty()) {
        error_ = "the program showed no window";
        return std::nullopt;
    }
    for (const Click click : {kEmptyConnect, kServerRow, kProfileConnect}) {
        // Each click waits for the dialog the one before opened to settle.
        wait(1s, [] { return false; });
        // Overwritten on each pass, so after the loop it holds the start of the third click.
        connect_clicked_at_ = std::chrono::steady_clock::now();
        (void)click_in_window(display, window, click.x, click.y);
    }
    if (!wait(kConnectDeadline, opened)) {
        (void)save_window_picture(display, window, dir_.path() / "not_connected.png");
        error_ = "the session did not open";
        return std::nullopt;
    }
    // program is a wrapper around the child, not the returned type, so the child has to be moved
    // out explicitly.
    return std::move(*program);
}

} // namespace tarvex_testing
