#include "channel/channel_error.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_platform::channel {

std::string to_text(const ChannelError& error) {
    switch (error.kind) {
    case ChannelError::Kind::Closed:
        return "channel closed";
    case ChannelError::Kind::Empty:
        return "channel empty";
    case ChannelError::Kind::Full:
        return "channel full";
    case ChannelError::Kind::Lagged:
        return fmt::format("channel lagged by {}", error.skipped);
    }
    std::unreachable();
}

} // namespace tarvex_platform::channel
