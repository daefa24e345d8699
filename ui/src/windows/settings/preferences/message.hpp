#pragma once

#include "windows/settings/preferences/request.hpp"
#include "windows/settings/preferences/state.hpp"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings::preferences {

struct FontFamilySelected {
    std::string family;
};
struct FontSizeInput {
    std::string text;
};
struct FontSizeCommit {};
struct LineLengthInput {
    std::string text;
};
struct LineLengthCommit {};
struct ThemeSelected {
    std::string theme;
};
struct ScrollbackInput {
    std::string text;
};
struct ScrollbackCommit {};
struct SeparatorInput {
    std::string text;
};
struct SeparatorCommit {};
struct PrefixInput {
    std::string text;
};
struct PrefixCommit {};
struct InputBehaviorSelected {
    tarvex_records::settings::CommandInputBehavior behavior{};
};
struct HidePaneHeadersToggled {
    bool on = false;
};
struct LoggingToggled {
    bool on = false;
};
struct LogRawToggled {
    bool on = false;
};
struct AdvancedScriptingToggled {
    bool on = false;
};
struct AutoUpdateCheckToggled {
    bool on = false;
};
struct SystemFontsLoaded {
    std::vector<std::string> families;
};
struct AdjustColorsToggled {
    bool on = false;
};
enum class Tweak { Brightness, Contrast, Saturation, Background };
struct TweakChanged {
    float value = 0;
    Tweak which = Tweak::Brightness;
};
struct TweakCommitted {};
struct ColorSlotClicked {
    std::string slot;
};
struct ColorPicked {
    widgets::color_picker::ColorPickerEdit edit;
};
struct ColorSlotReset {};
struct TweaksReset {};
struct OverridesCleared {};

using Message =
    std::variant<FontFamilySelected, FontSizeInput, FontSizeCommit, LineLengthInput,
                 LineLengthCommit, ThemeSelected, ScrollbackInput, ScrollbackCommit, SeparatorInput,
                 SeparatorCommit, PrefixInput, PrefixCommit, InputBehaviorSelected,
                 HidePaneHeadersToggled, LoggingToggled, LogRawToggled, AdvancedScriptingToggled,
                 AutoUpdateCheckToggled, SystemFontsLoaded, AdjustColorsToggled, TweakChanged,
                 TweakCommitted, ColorSlotClicked, ColorPicked, ColorSlotReset, TweaksReset,
                 OverridesCleared>;

} // namespace tarvex_ui::windows::settings::preferences
