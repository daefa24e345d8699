#pragma once

#include <array>
#include <string_view>

namespace tarvex_toolkit::keyboard {

/// Every W3C named logical key the keyboard model knows ("Enter", "ArrowUp", "F5"), in a
/// fixed order. Stored hotkeys name keys by these texts, so the list only ever grows.
extern const std::array<std::string_view, 306> kNamedKeyNames;
/// Every W3C physical key code the keyboard model knows ("KeyA", "Digit1", "NumpadEnter").
extern const std::array<std::string_view, 194> kKeyCodeNames;

/// Whether `name` is exactly (case-sensitive) one of the named logical keys.
bool is_named_key(std::string_view name);
/// Whether `name` is exactly (case-sensitive) one of the physical key codes.
bool is_key_code(std::string_view name);

} // namespace tarvex_toolkit::keyboard
