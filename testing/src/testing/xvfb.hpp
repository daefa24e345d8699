#pragma once

#include "error/error.hpp"
#include "testing/child_process.hpp"

#include <chrono>
#include <string>

namespace tarvex_testing {

/// A private X server (Xvfb) on a display number nobody else uses, for tests that need a real
/// X11 display. The server ends when the object dies.
class Xvfb {
public:
    /// Whether the `Xvfb` program is on PATH; tests skip only when it is not.
    [[nodiscard]] static bool is_installed();

    /// Starts the server and returns once it accepts connections, or fails after `timeout`.
    [[nodiscard]] static tarvex_platform::Result<Xvfb>
    start(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    /// The value for DISPLAY, such as ":3".
    const std::string& display() const { return display_; }

private:
    Xvfb(ChildProcess server, std::string display)
        : server_(std::move(server)), display_(std::move(display)) {}

    ChildProcess server_;
    std::string display_;
};

/// Saves a picture of the X11 window `window` (its id as a decimal number) on `display` as a
/// PNG file at `file`, using ImageMagick's `import`.
[[nodiscard]] tarvex_platform::Result<void> save_window_picture(const std::string& display,
                                                                const std::string& window,
                                                                const std::filesystem::path& file);

/// As `save_window_picture`, once two grabs in a row show the same pixels (or `timeout` has
/// passed): a page drawn by another process reaches the X server a little after it drew.
[[nodiscard]] tarvex_platform::Result<void>
save_settled_window_picture(const std::string& display, const std::string& window,
                            const std::filesystem::path& file,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace tarvex_testing
