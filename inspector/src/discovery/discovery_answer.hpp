#pragma once

#include "error/error.hpp"

#include <string>
#include <string_view>

namespace tarvex_inspector::discovery {

/// The body of the inspector's whole answer `received`: everything after the first blank line
/// (CR LF CR LF), unchanged. Fails when the answer is not valid UTF-8, has no blank line
/// ("malformed HTTP response from inspector"), or its status line (up to the first line feed,
/// without a carriage return before it) lacks "200" ("inspector returned non-200: " and the
/// line). No header is read.
[[nodiscard]] tarvex_platform::Result<std::string> discovery_answer_body(std::string_view received);

} // namespace tarvex_inspector::discovery
