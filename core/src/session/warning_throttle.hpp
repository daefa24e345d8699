#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_core::session {

/// Keeps log lines that a game server can cause on every message from flooding the log: at
/// most `kBurst` per `kWindow` (or the limits given) get through, the rest are counted and the
/// count is reported with the next one let through. Each connection or protocol state keeps its
/// own; not thread-safe.
class WarningThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint32_t kBurst = 10;
    static constexpr std::chrono::seconds kWindow{60};

    /// At most `burst` lines per `window`.
    struct Limits {
        std::uint32_t burst = kBurst;
        std::chrono::milliseconds window = kWindow;
    };

    WarningThrottle() = default;
    explicit WarningThrottle(Limits limits) : limits_(limits) {}

    struct Admission {
        bool log = false;
        /// Lines held back since the last one let through; only set when `log` is.
        std::uint64_t suppressed = 0;
    };

    /// Whether a line at `now` is to be logged.
    [[nodiscard]] Admission admit(Clock::time_point now = Clock::now());

private:
    Limits limits_;
    std::optional<Clock::time_point> window_start_;
    std::uint32_t admitted_in_window_ = 0;
    std::uint64_t suppressed_ = 0;
};

/// "" or " (N similar <lines> suppressed)", for the end of an admitted line; `lines` names what
/// was held back, in the plural ("warnings").
[[nodiscard]] std::string suppressed_suffix(const WarningThrottle::Admission& admission,
                                            std::string_view lines);

} // namespace tarvex_core::session
