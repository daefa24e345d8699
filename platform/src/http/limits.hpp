#pragma once

#include <chrono>
#include <cstddef>

namespace tarvex_platform::http {

/// Time to set up a connection (resolve, TCP and TLS handshakes) unless the client says
/// otherwise.
constexpr std::chrono::milliseconds kDefaultConnectTimeout{30'000};
/// Time for a whole exchange, body included, unless the client or the request says otherwise.
constexpr std::chrono::milliseconds kDefaultTotalTimeout{30'000};
/// Redirects followed before a request fails.
constexpr int kDefaultMaxRedirects = 10;
/// Largest response body kept; a longer one fails the request rather than fill memory.
constexpr std::size_t kDefaultMaxBodyBytes = 256 * 1024 * 1024;

} // namespace tarvex_platform::http
