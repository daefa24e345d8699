/*
 * Turns Qt key events into the toolkit's press and release values, which name a key twice: by what
 * it means under the current layout and by where it sits on the keyboard. The meaning comes from
 * the Qt key number and the typed text, through a chain of rules where the first that fits wins;
 * the place comes from the native scan code alone. Nothing is kept between events. A key that no
 * rule covers gives a default key or an empty code, not an error.
 */
#include "keyboard/qt_keys.hpp"

#include <QKeyEvent>

#include <array>
#include <string_view>
#include <utility>

namespace tarvex_toolkit::keyboard {

namespace {

struct NamedKey {
    int qt;
    std::string_view name;
};

// Several Qt keys may share a name: Shift+Tab arrives as Key_Backtab yet is still Tab, and Return
// and the keypad's Enter are told apart by their physical codes. The first match wins, so a Qt key
// listed twice would keep its earlier name.
constexpr std::array kNamedKeys{
    NamedKey{Qt::Key_Escape, "Escape"},
    NamedKey{Qt::Key_Tab, "Tab"},
    NamedKey{Qt::Key_Backtab, "Tab"},
    NamedKey{Qt::Key_Backspace, "Backspace"},
    NamedKey{Qt::Key_Return, "Enter"},
    NamedKey{Qt::Key_Enter, "Enter"},
    NamedKey{Qt::Key_Insert, "Insert"},
    NamedKey{Qt::Key_Delete, "Delete"},
    NamedKey{Qt::Key_Pause, "Pause"},
    NamedKey{Qt::Key_Print, "PrintScreen"},
    NamedKey{Qt::Key_Clear, "Clear"},
    NamedKey{Qt::Key_Home, "Home"},
    NamedKey{Qt::Key_End, "End"},
    NamedKey{Qt::Key_Left, "ArrowLeft"},
    NamedKey{Qt::Key_Up, "ArrowUp"},
    NamedKey{Qt::Key_Right, "ArrowRight"},
    NamedKey{Qt::Key_Down, "ArrowDown"},
    NamedKey{Qt::Key_PageUp, "PageUp"},
    NamedKey{Qt::Key_PageDown, "PageDown"},
    NamedKey{Qt::Key_Shift, "Shift"},
    NamedKey{Qt::Key_Control, "Control"},
    NamedKey{Qt::Key_Meta, "Super"},
    NamedKey{Qt::Key_Alt, "Alt"},
    NamedKey{Qt::Key_AltGr, "AltGraph"},
    NamedKey{Qt::Key_CapsLock, "CapsLock"},
    NamedKey{Qt::Key_NumLock, "NumLock"},
    NamedKey{Qt::Key_ScrollLock, "ScrollLock"},
    NamedKey{Qt::Key_Super_L, "Super"},
    NamedKey{Qt::Key_Super_R, "Super"},
    NamedKey{Qt::Key_Menu, "ContextMenu"},
    NamedKey{Qt::Key_Help, "Help"},
    NamedKey{Qt::Key_Space, " "},
    NamedKey{Qt::Key_MediaPlay, "MediaPlay"},
    NamedKey{Qt::Key_MediaStop, "MediaStop"},
    NamedKey{Qt::Key_MediaNext, "MediaTrackNext"},
    NamedKey{Qt::Key_MediaPrevious, "MediaTrackPrevious"},
    NamedKey{Qt::Key_VolumeUp, "AudioVolumeUp"},
    NamedKey{Qt::Key_VolumeDown, "AudioVolumeDown"},
    NamedKey{Qt::Key_VolumeMute, "AudioVolumeMute"},
};

// Linux evdev codes (the X11 and Wayland key code minus 8) and their W3C names.
constexpr std::array<std::pair<unsigned, std::string_view>, 104> kEvdevCodes{{
    {1, "Escape"},
    {2, "Digit1"},
    {3, "Digit2"},
    {4, "Digit3"},
    {5, "Digit4"},
    {6, "Digit5"},
    {7, "Digit6"},
    {8, "Digit7"},
    {9, "Digit8"},
    {10, "Digit9"},
    {11, "Digit0"},
    {12, "Minus"},
    {13, "Equal"},
    {14, "Backspace"},
    {15, "Tab"},
    {16, "KeyQ"},
    {17, "KeyW"},
    {18, "KeyE"},
    {19, "KeyR"},
    {20, "KeyT"},
    {21, "KeyY"},
    {22, "KeyU"},
    {23, "KeyI"},
    {24, "KeyO"},
    {25, "KeyP"},
    {26, "BracketLeft"},
    {27, "BracketRight"},
    {28, "Enter"},
    {29, "ControlLeft"},
    {30, "KeyA"},
    {31, "KeyS"},
    {32, "KeyD"},
    {33, "KeyF"},
    {34, "KeyG"},
    {35, "KeyH"},
    {36, "KeyJ"},
    {37, "KeyK"},
    {38, "KeyL"},
    {39, "Semicolon"},
    {40, "Quote"},
    {41, "Backquote"},
    {42, "ShiftLeft"},
    {43, "Backslash"},
    {44, "KeyZ"},
    {45, "KeyX"},
    {46, "KeyC"},
    {47, "KeyV"},
    {48, "KeyB"},
    {49, "KeyN"},
    {50, "KeyM"},
    {51, "Comma"},
    {52, "Period"},
    {53, "Slash"},
    {54, "ShiftRight"},
    {55, "NumpadMultiply"},
    {56, "AltLeft"},
    {57, "Space"},
    {58, "CapsLock"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NumLock"},
    {70, "ScrollLock"},
    {71, "Numpad7"},
    {72, "Numpad8"},
    {73, "Numpad9"},
    {74, "NumpadSubtract"},
    {75, "Numpad4"},
    {76, "Numpad5"},
    {77, "Numpad6"},
    {78, "NumpadAdd"},
    {79, "Numpad1"},
    {80, "Numpad2"},
    {81, "Numpad3"},
    {82, "Numpad0"},
    {83, "NumpadDecimal"},
    {87, "F11"},
    {88, "F12"},
    {96, "NumpadEnter"},
    {97, "ControlRight"},
    {98, "NumpadDivide"},
    {100, "AltRight"},
    {102, "Home"},
    {103, "ArrowUp"},
    {104, "PageUp"},
    {105, "ArrowLeft"},
    {106, "ArrowRight"},
    {107, "End"},
    {108, "ArrowDown"},
    {109, "PageDown"},
    {110, "Insert"},
    {111, "Delete"},
    {125, "MetaLeft"},
}};

Key logical_key(const QKeyEvent& event) {
    const int qt = event.key();
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F35) {
        // Qt numbers the F keys consecutively, so the distance gives the name: Key_F5 - Key_F1 + 1
        // is 5, hence F5.
        return Key::named("F" + std::to_string(qt - Qt::Key_F1 + 1));
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.qt == qt) {
            // Space is in the table so that it resolves whatever text comes with it, but it is a
            // character, not a named key.
            return named.name == " " ? Key::character(" ") : Key::named(std::string(named.name));
        }
    }
    // The text already has layout and Shift applied, so Shift+1 on a US layout gives "!" here.
    // Text that starts with a control character falls through to the key number.
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) return Key::character(text.toStdString());
    // Control chords type control characters; the key is still the letter.
    if (qt >= Qt::Key_A && qt <= Qt::Key_Z) {
        // Ctrl+C types 0x03, so the letter is rebuilt from the number: Key_C - Key_A is 2, giving
        // c, or C with Shift.
        const char letter = static_cast<char>('a' + (qt - Qt::Key_A));
        const bool upper = event.modifiers().testFlag(Qt::ShiftModifier);
        return Key::character(std::string(1, upper ? letter - 'a' + 'A' : letter));
    }
    // Qt numbers these keys by their ASCII codes, so Ctrl+1 (0x31) casts straight to "1". Letters
    // must be handled before this, since their key numbers are the capitals.
    if (qt >= Qt::Key_Space && qt <= Qt::Key_AsciiTilde) {
        return Key::character(std::string(1, static_cast<char>(qt)));
    }
    return Key{};
}

std::string physical_of(const QKeyEvent& event) {
    constexpr unsigned kX11Offset = 8;
    const unsigned native = event.nativeScanCode();
    // The subtraction is unsigned, so a smaller code would wrap to a huge number. Code 38 becomes
    // 30, KeyA.
    if (native < kX11Offset) return {};
    return physical_code_from_evdev(native - kX11Offset);
}

} // namespace

std::string physical_code_from_evdev(unsigned code) {
    for (const auto& [evdev, name] : kEvdevCodes) {
        if (evdev == code) return std::string(name);
    }
    return {};
}

Modifiers modifiers_from(int qt_modifiers) {
    const auto flags = Qt::KeyboardModifiers::fromInt(qt_modifiers);
    // Qt's Meta flag becomes super, matching the name Key_Meta has in the table. Other bits, such
    // as the keypad flag, are dropped.
    return {.shift = flags.testFlag(Qt::ShiftModifier),
            .control = flags.testFlag(Qt::ControlModifier),
            .alt = flags.testFlag(Qt::AltModifier),
            .super = flags.testFlag(Qt::MetaModifier)};
}

event::KeyPressed key_pressed_from(const QKeyEvent& event) {
    // Text is passed on only when it begins with a printable character: Ctrl+C has the key c but
    // empty text.
    const QString text = event.text();
    return {.key = logical_key(event),
            .physical = physical_of(event),
            .modifiers = modifiers_from(static_cast<int>(event.modifiers().toInt())),
            .text = !text.isEmpty() && text.at(0).isPrint() ? text.toStdString() : std::string(),
            .repeat = event.isAutoRepeat()};
}

// The key is worked out afresh from the release event, so letting Shift go before the letter can
// pair a press of A with a release of a; the physical code is the same for both.
event::KeyReleased key_released_from(const QKeyEvent& event) {
    return {.key = logical_key(event),
            .physical = physical_of(event),
            .modifiers = modifiers_from(static_cast<int>(event.modifiers().toInt()))};
}

} // namespace tarvex_toolkit::keyboard
