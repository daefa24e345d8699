/*
 * Keeps two fixed lists of key names and tells whether a string is in one of them. The first names
 * what a key press means, such as "Shift" or "Enter"; the second names keys by their place on the
 * keyboard, such as "ShiftLeft" or "NumpadEnter". The two checks are independent and keep no
 * state: each searches its own list from the front and compares whole names exactly. A name may be
 * in both lists, as "Enter" and "F1" are, so a match in one says nothing about the other.
 */
#include "keyboard/key_names.hpp"

#include <algorithm>

namespace tarvex_toolkit::keyboard {

// clang-format off
const std::array<std::string_view, 306> kNamedKeyNames = {
    "Alt", "AltGraph", "CapsLock", "Control", "Fn", "FnLock", "NumLock", "ScrollLock", "Shift",
    "Symbol", "SymbolLock", "Meta", "Hyper", "Super", "Enter", "Tab", "Space", "ArrowDown",
    "ArrowLeft", "ArrowRight", "ArrowUp", "End", "Home", "PageDown", "PageUp", "Backspace",
    "Clear", "Copy", "CrSel", "Cut", "Delete", "EraseEof", "ExSel", "Insert", "Paste", "Redo",
    "Undo", "Accept", "Again", "Attn", "Cancel", "ContextMenu", "Escape", "Execute", "Find",
    "Help", "Pause", "Play", "Props", "Select", "ZoomIn", "ZoomOut", "BrightnessDown",
    "BrightnessUp", "Eject", "LogOff", "Power", "PowerOff", "PrintScreen", "Hibernate", "Standby",
    "WakeUp", "AllCandidates", "Alphanumeric", "CodeInput", "Compose", "Convert", "FinalMode",
    "GroupFirst", "GroupLast", "GroupNext", "GroupPrevious", "ModeChange", "NextCandidate",
    "NonConvert", "PreviousCandidate", "Process", "SingleCandidate", "HangulMode", "HanjaMode",
    "JunjaMode", "Eisu", "Hankaku", "Hiragana", "HiraganaKatakana", "KanaMode", "KanjiMode",
    "Katakana", "Romaji", "Zenkaku", "ZenkakuHankaku", "Soft1", "Soft2", "Soft3", "Soft4",
    "ChannelDown", "ChannelUp", "Close", "MailForward", "MailReply", "MailSend", "MediaClose",
    "MediaFastForward", "MediaPause", "MediaPlay", "MediaPlayPause", "MediaRecord", "MediaRewind",
    "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "New", "Open", "Print", "Save",
    "SpellCheck", "Key11", "Key12", "AudioBalanceLeft", "AudioBalanceRight", "AudioBassBoostDown",
    "AudioBassBoostToggle", "AudioBassBoostUp", "AudioFaderFront", "AudioFaderRear",
    "AudioSurroundModeNext", "AudioTrebleDown", "AudioTrebleUp", "AudioVolumeDown",
    "AudioVolumeUp", "AudioVolumeMute", "MicrophoneToggle", "MicrophoneVolumeDown",
    "MicrophoneVolumeUp", "MicrophoneVolumeMute", "SpeechCorrectionList", "SpeechInputToggle",
    "LaunchApplication1", "LaunchApplication2", "LaunchCalendar", "LaunchContacts", "LaunchMail",
    "LaunchMediaPlayer", "LaunchMusicPlayer", "LaunchPhone", "LaunchScreenSaver",
    "LaunchSpreadsheet", "LaunchWebBrowser", "LaunchWebCam", "LaunchWordProcessor", "BrowserBack",
    "BrowserFavorites", "BrowserForward", "BrowserHome", "BrowserRefresh", "BrowserSearch",
    "BrowserStop", "AppSwitch", "Call", "Camera", "CameraFocus", "EndCall", "GoBack", "GoHome",
    "HeadsetHook", "LastNumberRedial", "Notification", "MannerMode", "VoiceDial", "TV",
    "TV3DMode", "TVAntennaCable", "TVAudioDescription", "TVAudioDescriptionMixDown",
    "TVAudioDescriptionMixUp", "TVContentsMenu", "TVDataService", "TVInput", "TVInputComponent1",
    "TVInputComponent2", "TVInputComposite1", "TVInputComposite2", "TVInputHDMI1", "TVInputHDMI2",
    "TVInputHDMI3", "TVInputHDMI4", "TVInputVGA1", "TVMediaContext", "TVNetwork", "TVNumberEntry",
    "TVPower", "TVRadioService", "TVSatellite", "TVSatelliteBS", "TVSatelliteCS",
    "TVSatelliteToggle", "TVTerrestrialAnalog", "TVTerrestrialDigital", "TVTimer", "AVRInput",
    "AVRPower", "ColorF0Red", "ColorF1Green", "ColorF2Yellow", "ColorF3Blue", "ColorF4Grey",
    "ColorF5Brown", "ClosedCaptionToggle", "Dimmer", "DisplaySwap", "DVR", "Exit",
    "FavoriteClear0", "FavoriteClear1", "FavoriteClear2", "FavoriteClear3", "FavoriteRecall0",
    "FavoriteRecall1", "FavoriteRecall2", "FavoriteRecall3", "FavoriteStore0", "FavoriteStore1",
    "FavoriteStore2", "FavoriteStore3", "Guide", "GuideNextDay", "GuidePreviousDay", "Info",
    "InstantReplay", "Link", "ListProgram", "LiveContent", "Lock", "MediaApps", "MediaAudioTrack",
    "MediaLast", "MediaSkipBackward", "MediaSkipForward", "MediaStepBackward", "MediaStepForward",
    "MediaTopMenu", "NavigateIn", "NavigateNext", "NavigateOut", "NavigatePrevious",
    "NextFavoriteChannel", "NextUserProfile", "OnDemand", "Pairing", "PinPDown", "PinPMove",
    "PinPToggle", "PinPUp", "PlaySpeedDown", "PlaySpeedReset", "PlaySpeedUp", "RandomToggle",
    "RcLowBattery", "RecordSpeedNext", "RfBypass", "ScanChannelsToggle", "ScreenModeNext",
    "Settings", "SplitScreenToggle", "STBInput", "STBPower", "Subtitle", "Teletext",
    "VideoModeNext", "Wink", "ZoomToggle", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
    "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22",
    "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35"};

// Left and right, and the main block and number pad, are told apart here: "ControlLeft" and
// "ControlRight" stand where the other list has the single "Control", and "Digit1" and "Numpad1"
// are separate names. Letters appear as "KeyA" to "KeyZ", whatever character they type. The size
// in the type has to change along with the list. One name too many fails to compile, but one too
// few compiles and leaves an empty view at the end, which an empty string would then match.
const std::array<std::string_view, 194> kKeyCodeNames = {
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Digit0", "Digit1",
    "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Equal",
    "IntlBackslash", "IntlRo", "IntlYen", "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG",
    "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
    "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ", "Minus", "Period", "Quote",
    "Semicolon", "Slash", "AltLeft", "AltRight", "Backspace", "CapsLock", "ContextMenu",
    "ControlLeft", "ControlRight", "Enter", "SuperLeft", "SuperRight", "ShiftLeft", "ShiftRight",
    "Space", "Tab", "Convert", "KanaMode", "Lang1", "Lang2", "Lang3", "Lang4", "Lang5",
    "NonConvert", "Delete", "End", "Help", "Home", "Insert", "PageDown", "PageUp", "ArrowDown",
    "ArrowLeft", "ArrowRight", "ArrowUp", "NumLock", "Numpad0", "Numpad1", "Numpad2", "Numpad3",
    "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "NumpadAdd",
    "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma", "NumpadDecimal",
    "NumpadDivide", "NumpadEnter", "NumpadEqual", "NumpadHash", "NumpadMemoryAdd",
    "NumpadMemoryClear", "NumpadMemoryRecall", "NumpadMemoryStore", "NumpadMemorySubtract",
    "NumpadMultiply", "NumpadParenLeft", "NumpadParenRight", "NumpadStar", "NumpadSubtract",
    "Escape", "Fn", "FnLock", "PrintScreen", "ScrollLock", "Pause", "BrowserBack",
    "BrowserFavorites", "BrowserForward", "BrowserHome", "BrowserRefresh", "BrowserSearch",
    "BrowserStop", "Eject", "LaunchApp1", "LaunchApp2", "LaunchMail", "MediaPlayPause",
    "MediaSelect", "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "Power", "Sleep",
    "AudioVolumeDown", "AudioVolumeMute", "AudioVolumeUp", "WakeUp", "Meta", "Hyper", "Turbo",
    "Abort", "Resume", "Suspend", "Again", "Copy", "Cut", "Find", "Open", "Paste", "Props",
    "Select", "Undo", "Hiragana", "Katakana", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21",
    "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34",
    "F35"};
// clang-format on

bool is_named_key(std::string_view name) {
    // The list is grouped, not sorted ("Enter" is followed by "Tab", "Space" and "ArrowDown"), so
    // a binary search would miss names; this one compares up to 306 entries, and a new name can go
    // anywhere in the list. Case counts and nothing is trimmed: "Escape" matches, "escape" does
    // not. Typed characters are not named keys, so "a" gives false, and the space bar is found as
    // "Space" but not as a string holding one blank. A name for one side, such as "ShiftLeft",
    // gives false too.
    return std::ranges::find(kNamedKeyNames, name) != kNamedKeyNames.end();
}

// The same exact search over the other list, so the two functions cannot stand in for each other.
// "KeyA" and "ShiftLeft" are true here and false for is_named_key; "Shift" and "AltGraph" are the
// reverse. Even near twins differ: a launcher key is "LaunchApp1" here but "LaunchApplication1"
// there. Some names pass both, among them "Tab", "ArrowUp" and "F35". The view is read during the
// call and not kept, so the string behind it need not outlive the call.
bool is_key_code(std::string_view name) {
    return std::ranges::find(kKeyCodeNames, name) != kKeyCodeNames.end();
}

} // namespace tarvex_toolkit::keyboard
