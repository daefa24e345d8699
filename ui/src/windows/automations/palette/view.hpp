#pragma once

#include "element/element.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/state.hpp"

#include <cstddef>

namespace tarvex_ui::windows::automations::palette {

/// How many entries the list draws at most: the ones around the highlighted entry. The rest
/// are a keystroke or an arrow away, and thousands of rows would cost every frame.
inline constexpr std::size_t kDrawnEntries = 120;

/// The first entry drawn for a list of `count` entries with `selected` highlighted.
[[nodiscard]] std::size_t first_drawn_entry(std::size_t count, std::size_t selected);

/// The palette layer: a backdrop that closes it and the card with the query input over the
/// entry list.
[[nodiscard]] tarvex_toolkit::element::Element<Message> palette_overlay(const State& state);

} // namespace tarvex_ui::windows::automations::palette
