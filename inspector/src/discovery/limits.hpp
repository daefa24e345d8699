#pragma once

#include <chrono>
#include <cstddef>

namespace tarvex_inspector::discovery {

/// How long discovery keeps trying, from just before its first attempt.
constexpr std::chrono::milliseconds kDiscoveryDeadline{5000};
/// The wait after a failed attempt before the next one.
constexpr std::chrono::milliseconds kRetryPause{150};
/// How long one attempt may spend receiving the answer, all reads together: a server that
/// trickles bytes or never stops sending cannot hold the program past it.
constexpr std::chrono::milliseconds kReceiveLimit{3000};
/// The most one attempt reads; a larger answer fails the attempt.
constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

} // namespace tarvex_inspector::discovery
