#pragma once

#include "automations/hotkeys.hpp"
#include "keyboard/key.hpp"
#include "widgets/hotkey_input/hotkey_key.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {

using HotkeyId = std::uint64_t;

/// One hotkey bound to a key: the exact modifier set it needs.
struct HotkeyBinding {
    tarvex_toolkit::keyboard::Modifiers modifiers;
    HotkeyId id = 0;
    bool operator==(const HotkeyBinding&) const = default;
};

/// The keys a session's input line turns into hotkeys without asking the runtime.
/// An id is in `hotkey_keys` exactly when it occurs once in `hotkey_bindings` under that
/// key; no list is empty. GUI thread only.
struct HotkeyMaps {
    std::unordered_map<HotkeyId, HotkeyKey> hotkey_keys;
    /// Per key, in registration order: the earlier binding wins a press.
    std::unordered_map<HotkeyKey, std::vector<HotkeyBinding>, widgets::hotkey_input::HotkeyKeyHash>
        hotkey_bindings;
};

/// Binds `id` to the definition's key and modifiers ("SHIFT", "CTRL", "ALT", "SUPER"; other
/// names are ignored), moving it when it was bound before. A disabled definition only
/// unbinds `id`: it must never fire.
void register_hotkey(HotkeyMaps& maps, HotkeyId id,
                     const tarvex_records::automations::HotkeyDefinition& definition);
/// Unbinds `id`; an unknown id changes nothing.
void remove_hotkey(HotkeyMaps& maps, HotkeyId id);
void clear_hotkeys(HotkeyMaps& maps);

/// The hotkey a key press fires: the first binding of its logical key with exactly these
/// modifiers, else of its physical code (`physical` empty when unknown).
[[nodiscard]] std::optional<HotkeyId> match_hotkey(const HotkeyMaps& maps,
                                                   const tarvex_toolkit::keyboard::Key& logical,
                                                   std::string_view physical,
                                                   tarvex_toolkit::keyboard::Modifiers modifiers);

} // namespace tarvex_ui::widgets::hotkey_input
