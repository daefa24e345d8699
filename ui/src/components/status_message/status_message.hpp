#pragma once

#include "task/task.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A window's one transient status line: each new text lives its full time even when an older
// one's timer fires meanwhile.

namespace tarvex_ui::components::status_message {

/// How long a status text stays.
inline constexpr std::chrono::milliseconds kStatusLifetime{2200};

struct StatusMessage {
    std::optional<std::string> text;
    /// Raised by one with every new text; a timer clears only the text it was started for.
    std::uint64_t serial = 0;
    bool operator==(const StatusMessage&) const = default;
};

/// The timer of the text with `serial` ran out.
struct StatusExpired {
    std::uint64_t serial = 0;
    bool operator==(const StatusExpired&) const = default;
};

/// Shows `text` and returns the timer that sends `wrap(StatusExpired{...})` when its time is
/// up.
template <typename F>
[[nodiscard]] auto set_status(StatusMessage& status, std::string text, F wrap) {
    ++status.serial;
    status.text = std::move(text);
    return tarvex_toolkit::task::after(kStatusLifetime, wrap(StatusExpired{status.serial}));
}

/// Clears the text when `expired` is the timer of the text on show.
inline void expire_status(StatusMessage& status, StatusExpired expired) {
    if (expired.serial == status.serial) status.text.reset();
}

} // namespace tarvex_ui::components::status_message
