#pragma once

#include "automations/hotkeys.hpp"
#include "widgets/hotkey_input/hotkey_key.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {

/// The key of a stored key string: "Code(KeyA)" a physical code, "ArrowUp" a named key,
/// "Character(a)" a character key. Never fails: anything else (also "UNIDENTIFIED" and
/// "PhysicalUnidentified(...)") is the logical unidentified key. Names are case-sensitive.
[[nodiscard]] HotkeyKey parse_key_string(std::string_view text);

/// The named logical key called exactly `text`, or the logical unidentified key.
[[nodiscard]] tarvex_toolkit::keyboard::Key parse_named_key(std::string_view text);

/// The stored form of one key, as `parse_key_string` reads it back (native codes and the
/// unidentified key come back unidentified).
[[nodiscard]] std::string key_string_of(const HotkeyKey& key);

/// Writes a recorded chord (keys in the order pressed) into `definition`: Alt, Control,
/// Shift and Super become its modifier names in chord order, the first other key its key
/// string ("UNIDENTIFIED" when there is none).
void hotkey_chord_to_key_string(tarvex_records::automations::HotkeyDefinition& definition,
                                std::span<const HotkeyKey> chord);

/// The chord a stored hotkey shows in the capture widget: its modifiers named exactly "ALT",
/// "CTRL", "SHIFT" or "SUPER" as named keys in stored order (other texts are left out), then
/// its key. The inverse of `hotkey_chord_to_key_string` for what that writes.
[[nodiscard]] std::vector<HotkeyKey>
chord_of_stored(const tarvex_records::automations::HotkeyDefinition& definition);

} // namespace tarvex_ui::widgets::hotkey_input
