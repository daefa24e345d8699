#pragma once

#include "discovery/limits.hpp"
#include "error/error.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex_inspector::discovery {

/// The bounds of one attempt; the defaults are the program's own.
struct AttemptLimits {
    std::chrono::milliseconds receive_limit = kReceiveLimit;
    std::size_t max_answer_bytes = kMaxAnswerBytes;
};

/// One HTTP/1.0 GET of `path` from the inspector at `inspector_addr` ("host:port", an IPv6
/// literal in brackets), reading until the server closes. Returns the body, everything after
/// the first blank line, unchanged. Fails when the address does not parse or resolve or no
/// address accepts ("connect to inspector at ..." over the system's error), when receiving
/// fails or outlasts the receive limit, when the answer is too large or not valid UTF-8, when
/// it has no blank line, or when its status line lacks "200". Blocks the calling thread.
[[nodiscard]] tarvex_platform::Result<std::string>
inspector_http_get(std::string_view inspector_addr, std::string_view path,
                   AttemptLimits limits = {});

/// The exact request an attempt sends.
[[nodiscard]] std::string discovery_request(std::string_view inspector_addr, std::string_view path);

} // namespace tarvex_inspector::discovery
