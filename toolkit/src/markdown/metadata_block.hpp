#pragma once

#include "markdown/source_range.hpp"

#include <optional>
#include <string_view>

namespace tarvex_toolkit::markdown {

/// The metadata block at the very start of `text`: an opening "---" line followed by a line
/// that is not blank, up to and including a closing "---" or "..." line (YAML style); or an
/// opening "+++" line up to a closing "+++" line (TOML style). Fence lines may end in spaces
/// or tabs. None when the text does not start so or the block never closes, which leaves a
/// leading "---" to be read as a rule.
[[nodiscard]] std::optional<ByteRange> find_metadata_block(std::string_view text);

} // namespace tarvex_toolkit::markdown
