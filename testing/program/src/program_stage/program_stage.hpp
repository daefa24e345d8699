#pragma once

#include "testing/child_process.hpp"
#include "testing/mud_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/xvfb.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvex_testing {

/// Where a click lands in a window, in the window's pixels.
struct Click {
    int x;
    int y;
};

/// The real program on a private X server, with a fresh home folder that knows one game server
/// "ice" (the scripted game server's port) and a profile "Ayla", started and clicked through its
/// connect dialog as a player would. No cloud service or registry is reachable. `error` says
/// what could not be set up; a stage with an error starts nothing.
class ProgramStage {
public:
    /// `program`: the absolute path of the program to start.
    explicit ProgramStage(std::string program);

    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::filesystem::path home() const { return dir_.path() / "data"; }
    [[nodiscard]] MudServer& mud() { return mud_; }
    /// The private X server's display name; empty when it did not start.
    [[nodiscard]] std::string display() const { return xvfb_ ? xvfb_->display() : std::string(); }
    /// The main window of the program the last `open_session` started, as an X window id.
    [[nodiscard]] const std::string& main_window() const { return window_; }

    /// Serves the game server until `done` holds; false after `limit`.
    bool wait(std::chrono::milliseconds limit, const std::function<bool()>& done);

    /// The program, once `opened` holds after the clicks that open a session; none with the
    /// reason in `error` when it did not get that far.
    std::optional<ChildProcess> open_session(const std::function<bool()>& opened);
    /// When the last `open_session` began its click on the profile's connect button, the one
    /// that opens the session: the player's waits are timed from here.
    [[nodiscard]] std::chrono::steady_clock::time_point connect_clicked_at() const {
        return connect_clicked_at_;
    }

private:
    std::string program_;
    std::optional<Xvfb> xvfb_;
    TempDir dir_;
    boost::asio::io_context io_;
    MudServer mud_;
    std::string error_;
    std::string window_;
    std::chrono::steady_clock::time_point connect_clicked_at_{};
};

} // namespace tarvex_testing
