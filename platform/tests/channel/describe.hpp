#pragma once

#include "channel/channel_error.hpp"

#include <fmt/format.h>

#include <string>

namespace tarvex_platform::channel {

// Outcomes as short texts, so a failed expectation prints what happened instead of bytes.
template <typename T> std::string describe(const ReceiveResult<T>& result) {
    return result ? fmt::format("{}", *result) : to_text(result.error());
}
template <typename T> std::string describe(const SendResult<T>& result) {
    return result ? "sent" : to_text(result.error().error);
}

} // namespace tarvex_platform::channel
