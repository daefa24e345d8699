#pragma once

#include "error/error.hpp"

#include <string_view>

namespace tarvex_fuzz {

/// Fails the run unless `error` ends in " at line L column C" naming a place inside `text`:
/// line L exists and column C (bytes from 1, 0 when the place is the start of a line) does not
/// reach past its end.
void require_position_inside(const tarvex_platform::Error& error, std::string_view text);

} // namespace tarvex_fuzz
