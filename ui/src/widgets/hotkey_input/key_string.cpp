#include "widgets/hotkey_input/key_string.hpp"

#include "keyboard/key_names.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

using tarvex_toolkit::keyboard::Key;

constexpr std::string_view kCodePrefix = "Code(";
constexpr std::string_view kCharacterPrefix = "Character(";
constexpr std::string_view kUnidentified = "UNIDENTIFIED";

/// The text between `prefix` and a closing one-byte character, which is not checked (stored
/// strings have always been read that way). None when the text has no such form.
std::optional<std::string_view> bracketed(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix) || text.size() <= prefix.size()) return std::nullopt;
    const auto last = static_cast<unsigned char>(text.back());
    if (last >= 0x80) return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

struct ModifierName {
    std::string_view key;
    std::string_view stored;
};
constexpr std::array<ModifierName, 4> kModifierNames{{
    {"Alt", "ALT"},
    {"Control", "CTRL"},
    {"Shift", "SHIFT"},
    {"Super", "SUPER"},
}};

std::optional<std::string_view> stored_modifier(const HotkeyKey& key) {
    const auto* logical = std::get_if<Key>(&key);
    if (!logical || logical->kind != Key::Kind::Named) return std::nullopt;
    for (const ModifierName& modifier : kModifierNames) {
        if (logical->value == modifier.key) return modifier.stored;
    }
    return std::nullopt;
}

std::string_view platform_name(NativeCode::Platform platform) {
    switch (platform) {
    case NativeCode::Platform::Unidentified:
        return "Unidentified";
    case NativeCode::Platform::Android:
        return "Android";
    case NativeCode::Platform::MacOS:
        return "MacOS";
    case NativeCode::Platform::Windows:
        return "Windows";
    case NativeCode::Platform::Xkb:
        return "Xkb";
    }
    return "Unidentified";
}

struct KeyStringWriter {
    std::string operator()(const Key& key) const {
        switch (key.kind) {
        case Key::Kind::Named:
            return key.value;
        case Key::Kind::Character:
            return fmt::format("{}{})", kCharacterPrefix, key.value);
        case Key::Kind::Unidentified:
            return std::string(kUnidentified);
        }
        return std::string(kUnidentified);
    }
    std::string operator()(const PhysicalCode& code) const {
        return fmt::format("{}{})", kCodePrefix, code.name);
    }
    std::string operator()(const NativeCode& code) const {
        if (code.platform == NativeCode::Platform::Unidentified) {
            return "PhysicalUnidentified(Unidentified)";
        }
        return fmt::format("PhysicalUnidentified({}({}))", platform_name(code.platform),
                           code.value);
    }
};

} // namespace

Key parse_named_key(std::string_view text) {
    if (!tarvex_toolkit::keyboard::is_named_key(text)) return Key{};
    return Key::named(std::string(text));
}

HotkeyKey parse_key_string(std::string_view text) {
    if (auto code = bracketed(text, kCodePrefix);
        code && tarvex_toolkit::keyboard::is_key_code(*code)) {
        return PhysicalCode{std::string(*code)};
    }
    if (Key named = parse_named_key(text); named.kind == Key::Kind::Named) return named;
    if (auto character = bracketed(text, kCharacterPrefix)) {
        return Key::character(std::string(*character));
    }
    return Key{};
}

std::string key_string_of(const HotkeyKey& key) { return std::visit(KeyStringWriter{}, key); }

void hotkey_chord_to_key_string(tarvex_records::automations::HotkeyDefinition& definition,
                                std::span<const HotkeyKey> chord) {
    std::vector<std::string> modifiers;
    std::optional<std::string> first_key;
    for (const HotkeyKey& key : chord) {
        if (auto modifier = stored_modifier(key)) {
            modifiers.emplace_back(*modifier);
        } else if (!first_key) {
            first_key = key_string_of(key);
        }
    }
    definition.key = first_key ? std::move(*first_key) : std::string(kUnidentified);
    definition.modifiers = std::move(modifiers);
}

std::vector<HotkeyKey>
chord_of_stored(const tarvex_records::automations::HotkeyDefinition& definition) {
    std::vector<HotkeyKey> chord;
    for (const std::string& stored : definition.modifiers) {
        const auto found = std::ranges::find(kModifierNames, stored, &ModifierName::stored);
        if (found != kModifierNames.end()) chord.emplace_back(Key::named(std::string(found->key)));
    }
    chord.push_back(parse_key_string(definition.key));
    return chord;
}

} // namespace tarvex_ui::widgets::hotkey_input
