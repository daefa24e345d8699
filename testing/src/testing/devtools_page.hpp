#pragma once

#include "error/error.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_testing {

/// A test's own connection to a page of a browser engine started with remote debugging (Qt
/// WebEngine's `QTWEBENGINE_REMOTE_DEBUGGING`), for reading and driving what the page shows
/// through the page's own script.
class DevToolsPage {
public:
    /// Finds the first target of the engine's list at 127.0.0.1:`port` whose URL starts with
    /// `url_prefix` and opens its WebSocket, asking again until `timeout` has passed.
    [[nodiscard]] static tarvex_platform::Result<DevToolsPage>
    connect(std::uint16_t port, std::string_view url_prefix, std::chrono::milliseconds timeout);

    DevToolsPage(DevToolsPage&&) noexcept;
    DevToolsPage& operator=(DevToolsPage&&) noexcept;
    ~DevToolsPage();

    /// Runs `expression` in the page (a promise is awaited) and gives `JSON.stringify` of its
    /// value. Fails when it throws, when the page does not answer within `timeout`, or when the
    /// connection is gone.
    [[nodiscard]] tarvex_platform::Result<std::string>
    evaluate(std::string_view expression,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

    /// Every text the page shows, inside shadow roots too (where developer-tools front ends
    /// draw their panels and dialogs).
    [[nodiscard]] tarvex_platform::Result<std::string> shown_text();

    /// Waits until the page has drawn two frames since the call, so what it shows now is on
    /// the screen.
    [[nodiscard]] tarvex_platform::Result<void> wait_for_frames();

    struct State;

private:
    explicit DevToolsPage(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// The variables Qt WebEngine needs in a test run: no GPU (Xvfb has none) and, running as root,
/// no sandbox (Chromium's refuses root).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> web_engine_environment();

} // namespace tarvex_testing
