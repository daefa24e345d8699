#pragma once

#include <chrono>
#include <cstddef>

namespace tarvex_jsrt::inspector {

/// Largest HTTP request head (request line and headers) the server reads.
constexpr std::size_t kMaxRequestHeadBytes = 8 * 1024;
/// Discovery and upgrade requests carry no body.
constexpr std::size_t kMaxRequestBodyBytes = 0;
/// Time a client has to send its request and read the answer.
constexpr std::chrono::seconds kRequestTimeout{10};
/// Largest protocol message read from the front end.
constexpr std::size_t kMaxInboundMessageBytes = 16 * 1024 * 1024;
/// Protocol messages waiting for the session thread; past it the client is disconnected.
constexpr std::size_t kMaxPendingInboundMessages = 4096;
/// Bytes waiting to be written to a front end that does not read; past it it is disconnected.
constexpr std::size_t kMaxPendingOutboundBytes = 64 * 1024 * 1024;

} // namespace tarvex_jsrt::inspector
