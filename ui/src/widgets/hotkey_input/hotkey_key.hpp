#pragma once

#include "keyboard/key.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace tarvex_ui::widgets::hotkey_input {

/// A W3C physical key code by name ("KeyA", "Tab").
struct PhysicalCode {
    std::string name{};
    bool operator==(const PhysicalCode&) const = default;
};

/// A platform's raw key number, for keys without a W3C code.
struct NativeCode {
    enum class Platform : std::uint8_t { Unidentified, Android, MacOS, Windows, Xkb };
    Platform platform = Platform::Unidentified;
    std::uint32_t value = 0;
    bool operator==(const NativeCode&) const = default;
};

/// The key a hotkey listens to: a logical key (named, a character, or unidentified) or a
/// physical one (a code or a native number). Keys of different kinds are never equal.
using HotkeyKey = std::variant<tarvex_toolkit::keyboard::Key, PhysicalCode, NativeCode>;

struct HotkeyKeyHash {
    std::size_t operator()(const HotkeyKey& key) const;
};

} // namespace tarvex_ui::widgets::hotkey_input
