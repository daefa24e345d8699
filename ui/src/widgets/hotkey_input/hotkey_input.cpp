#include "widgets/hotkey_input/hotkey_input.hpp"

#include <fmt/format.h>

#include <array>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

namespace canvas = tarvex_toolkit::canvas;
using tarvex_toolkit::keyboard::Key;
using tarvex_toolkit::keyboard::Modifiers;

constexpr std::string_view kIdlePrompt = "click to record";
constexpr std::string_view kListeningPrompt = "listening...";
constexpr std::array<std::string_view, 4> kModifierKeys = {"Alt", "Control", "Shift", "Super"};

/// `text` in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string native_text(const NativeCode& code) {
    switch (code.platform) {
    case NativeCode::Platform::Unidentified:
        return "Unidentified";
    case NativeCode::Platform::Android:
        return fmt::format("Android({})", code.value);
    case NativeCode::Platform::MacOS:
        return fmt::format("MacOS({})", code.value);
    case NativeCode::Platform::Windows:
        return fmt::format("Windows({})", code.value);
    case NativeCode::Platform::Xkb:
        return fmt::format("Xkb({})", code.value);
    }
    return "Unidentified";
}

struct ChordKeyText {
    std::string operator()(const Key& key) const {
        switch (key.kind) {
        case Key::Kind::Named:
            return fmt::format("Named({})", key.value);
        case Key::Kind::Character:
            return fmt::format("Character({})", quoted_text(key.value));
        case Key::Kind::Unidentified:
            return "Unidentified";
        }
        return "Unidentified";
    }
    std::string operator()(const PhysicalCode& code) const {
        return fmt::format("Code({})", code.name);
    }
    std::string operator()(const NativeCode& code) const {
        return fmt::format("Unidentified({})", native_text(code));
    }
};

std::vector<ChordKey> held_modifiers(const Modifiers& modifiers) {
    std::vector<ChordKey> keys;
    if (modifiers.control) keys.emplace_back(Key::named("Control"));
    if (modifiers.alt) keys.emplace_back(Key::named("Alt"));
    if (modifiers.shift) keys.emplace_back(Key::named("Shift"));
    if (modifiers.super) keys.emplace_back(Key::named("Super"));
    return keys;
}

bool is_modifier_key(const Key& key) {
    return key.kind == Key::Kind::Named &&
           std::ranges::find(kModifierKeys, key.value) != kModifierKeys.end();
}

ChordKey main_key(const canvas::KeyPressed& press, MainKeyForm form) {
    if (form == MainKeyForm::Logical) return press.key;
    // A key without a known code is recorded as an unidentified native code.
    if (press.physical.empty()) return NativeCode{};
    return PhysicalCode{press.physical};
}

} // namespace

std::string chord_text(std::span<const ChordKey> keys, const HotkeyInputState& state) {
    if (keys.empty()) return std::string(state.listening ? kListeningPrompt : kIdlePrompt);
    std::string text;
    for (const ChordKey& key : keys) {
        if (!text.empty()) text += " + ";
        text += std::visit(ChordKeyText{}, key);
    }
    return text;
}

CaptureOutcome hotkey_input_event(HotkeyInputState& state, const canvas::Event& event,
                                  tarvex_toolkit::element::Rectangle bounds,
                                  std::optional<tarvex_toolkit::element::Point> cursor,
                                  MainKeyForm form) {
    if (const auto* press = std::get_if<canvas::ButtonPressed>(&event)) {
        if (press->button != canvas::MouseButton::Left || !cursor || !bounds.contains(*cursor)) {
            return {};
        }
        state.listening = true;
        return {.chord = std::vector<ChordKey>{}, .capture = true};
    }
    const auto* key = std::get_if<canvas::KeyPressed>(&event);
    if (!key || !state.listening) return {};
    std::vector<ChordKey> chord = held_modifiers(key->modifiers);
    if (is_modifier_key(key->key)) return {.chord = std::move(chord), .capture = true};
    state.listening = false;
    chord.push_back(main_key(*key, form));
    return {.chord = std::move(chord), .capture = false};
}

} // namespace tarvex_ui::widgets::hotkey_input
