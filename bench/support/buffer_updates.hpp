#pragma once

#include "session/runtime/buffer_update.hpp"
#include "session/styled_line.hpp"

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

/// The same words and colours without any line end, until the text holds `text_bytes`.
[[nodiscard]] std::string dense_sgr_text(std::size_t text_bytes, std::uint32_t seed);

/// The same words in no colour, without any line end, until the text holds `text_bytes`.
[[nodiscard]] std::string plain_text(std::size_t text_bytes);

/// The whole lines the VT processor makes of `bytes` fed in 4 KiB chunks, a line longer than
/// it keeps cut as it cuts it; the partial lines shown on the way are left out.
[[nodiscard]] std::vector<tarvex_core::session::SharedLine> received_lines(std::string_view bytes);

} // namespace tarvex_bench
