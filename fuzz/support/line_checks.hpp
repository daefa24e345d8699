#pragma once

#include "session/styled_line.hpp"

#include <string_view>

namespace tarvex_fuzz {

/// Whether a line's text may hold control characters (C0 but TAB, DEL, C1).
enum class Controls { Refused, Allowed };

/// Fails the run unless `line` keeps the promises of `StyledLine`: valid UTF-8 text (and raw
/// form), colour and link runs inside the text, on character boundaries, sorted and not
/// overlapping; with `Controls::Refused`, no control character in the text, line endings
/// included. `where` names the line in the message.
void require_well_formed(const tarvex_core::session::StyledLine& line, Controls controls,
                         std::string_view where);

} // namespace tarvex_fuzz
