#pragma once

#include "discovery/inspector_http_get.hpp"
#include "discovery/limits.hpp"
#include "error/error.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace tarvex_inspector::discovery {

/// How long discovery goes on; the defaults are the program's own.
struct DiscoveryTiming {
    std::chrono::milliseconds deadline = kDiscoveryDeadline;
    std::chrono::milliseconds retry_pause = kRetryPause;
    AttemptLimits attempt = {};
};

/// Asks the inspector at `inspector_addr` for its target list until an attempt succeeds or the
/// deadline has passed, pausing between attempts, and returns the `ws` value of the first
/// target. A body that is not JSON, or whose first target has no `webSocketDebuggerUrl`, fails
/// at once. Every failure is "failed to read inspector targets from http://<addr>/json" over
/// the last attempt's error. Blocks the calling thread.
[[nodiscard]] tarvex_platform::Result<std::string>
read_inspector_targets(std::string_view inspector_addr, DiscoveryTiming timing = {});

/// The `ws` value of a target list: the first target's `webSocketDebuggerUrl` without its
/// "ws://" or "wss://". Fails when `body` is not one JSON document or its first element has no
/// string `webSocketDebuggerUrl`; later elements are never looked at.
[[nodiscard]] tarvex_platform::Result<std::string> first_target_ws(std::string_view body);

/// `url` without a leading "ws://", or else "wss://" (exact, case-sensitive); other text whole.
[[nodiscard]] std::string_view strip_websocket_scheme(std::string_view url);

/// "no webSocketDebuggerUrl in inspector /json: " and the whole body.
[[nodiscard]] tarvex_platform::Error missing_ws_url_error(std::string_view body);

} // namespace tarvex_inspector::discovery
