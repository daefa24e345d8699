#pragma once

#include "session/runtime/buffer_update.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_bench {

/// What the GUI receives for `bytes` from the VT processor fed in 4 KiB chunks: the main
/// pane's fragments, line ends and dropped prompts.
[[nodiscard]] std::vector<tarvex_core::session::runtime::BufferUpdate>
buffer_updates(std::string_view bytes);

/// `rows` CR LF ended lines of dense SGR: every word in its own colour (16, 256 and true
/// colour), some bold, underlined or on a background. The same seed gives the same bytes.
[[nodiscard]] std::string dense_sgr_stream(std::size_t rows, std::uint32_t seed);

} // namespace tarvex_bench
