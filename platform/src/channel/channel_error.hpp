#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <string>

namespace tarvex_platform::channel {

/// Why a channel operation gave no value. A plain value: cheap to copy and compare.
struct ChannelError {
    enum class Kind {
        /// The other side is gone, or the channel was closed, and nothing is left to take.
        Closed,
        /// A `try_` receive found nothing yet.
        Empty,
        /// A `try_` send found no room.
        Full,
        /// A broadcast receiver fell behind; `skipped` messages were lost to it.
        Lagged,
    };

    Kind kind;
    /// How many messages a lagging receiver lost; 0 for the other kinds.
    std::uint64_t skipped = 0;

    static ChannelError closed() { return {Kind::Closed}; }
    static ChannelError empty() { return {Kind::Empty}; }
    static ChannelError full() { return {Kind::Full}; }
    static ChannelError lagged(std::uint64_t skipped) { return {Kind::Lagged, skipped}; }

    friend bool operator==(const ChannelError&, const ChannelError&) = default;
};

/// "channel closed", "channel empty", "channel full" or "channel lagged by N".
[[nodiscard]] std::string to_text(const ChannelError& error);

/// A refused send hands the value back, so the caller can retry, reroute or report it.
template <typename T> struct SendError {
    ChannelError error;
    T value;
};

template <typename T> using SendResult = Checked<void, SendError<T>>;
template <typename T> using ReceiveResult = Checked<T, ChannelError>;

} // namespace tarvex_platform::channel
