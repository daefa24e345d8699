#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/palette/message.hpp"
#include "windows/automations/palette/state.hpp"

#include <variant>

// The command palette: its query and its entries, and the keys that open, move and close it.

namespace tarvex_ui::windows::automations::palette {

/// The palette's keys, which the window takes from its subscription.
using Key = std::variant<OpenPalette, ClosePalette, PaletteMove, PaletteSubmit>;

/// Handles one message of the palette's list and query.
[[nodiscard]] PageUpdate palette_update(PaletteState& state, Message message,
                                        const AutomationsContext& context);

/// Handles one of the palette's keys. An entry it runs is sent to the window as the window's
/// message, held like a click on the page while there are unsaved edits.
[[nodiscard]] PageUpdate palette_key(PaletteState& state, Key key,
                                     const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::palette
