#pragma once

#include <string>

namespace tarvex_toolkit::keyboard {

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;

    bool none() const { return !shift && !control && !alt && !super; }
    bool operator==(const Modifiers&) const = default;
};

/// A logical key in W3C terms: a named key ("Escape", "ArrowUp", "Enter", "F5"), the
/// character it types ("a", "A", "é"), or unidentified.
struct Key {
    enum class Kind { Named, Character, Unidentified };
    Kind kind = Kind::Unidentified;
    std::string value{};

    static Key named(std::string name) { return {Kind::Named, std::move(name)}; }
    static Key character(std::string text) { return {Kind::Character, std::move(text)}; }
    bool is_named(std::string_view name) const { return kind == Kind::Named && value == name; }
    bool operator==(const Key&) const = default;
};

} // namespace tarvex_toolkit::keyboard
