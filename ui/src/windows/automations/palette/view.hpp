#pragma once

#include "element/element.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/state.hpp"

#include <cstddef>

namespace tarvex_ui::windows::automations::palette {

/// The palette layer: a backdrop that closes it and the card with the query input over the
/// entry list, which builds only the lines in view around the highlighted entry.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
palette_overlay(const State& state);

} // namespace tarvex_ui::windows::automations::palette
