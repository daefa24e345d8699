#pragma once

#include <chrono>
#include <cstddef>

namespace tarvex_platform::credentials {

/// Most parts an entry name may carry besides its service and user name.
constexpr std::size_t kMaxEntryParts = 8;
/// Longest service name, user name or part.
constexpr std::size_t kMaxNameBytes = 1024;
/// Longest secret; tokens and passwords are far shorter.
constexpr std::size_t kMaxSecretBytes = 64 * 1024;

/// How long one operation may wait for the Secret Service. Long enough for a person to answer
/// an unlock prompt, short enough that a hung service does not hold a worker for good.
constexpr std::chrono::milliseconds kSecretServiceTimeout{30'000};
/// After the time-out cancels an operation, how long to wait for it to wind down before
/// abandoning it.
constexpr std::chrono::milliseconds kCancelGrace{2'000};

} // namespace tarvex_platform::credentials
