#pragma once

#include "windows/automations/steps.hpp"

// The command palette: its query and its entries, and the keys that open, move and close it.

namespace tarvex_ui::windows::automations::palette {

[[nodiscard]] Update palette_update(State& state, Message message);

// The palette's keys, which the window takes from its subscription.
[[nodiscard]] Update handle(State& state, OpenPalette);
[[nodiscard]] Update handle(State& state, ClosePalette);
[[nodiscard]] Update handle(State& state, PaletteMove move);
[[nodiscard]] Update handle(State& state, PaletteSubmit);

} // namespace tarvex_ui::windows::automations::palette
