#include "windows/settings/preferences/view.hpp"

#include "blocks/form_row.hpp"
#include "blocks/page_header.hpp"
#include "blocks/text_button.hpp"
#include "look/metrics.hpp"
#include "prefs/theme_tweaks.hpp"

#include <array>
#include <string>

namespace tarvex_ui::windows::settings::preferences {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
namespace color_picker = widgets::color_picker;
using Element = element::Element<Message>;

// A tweak slider runs from -1 to 1 in steps of 0.01; 0 leaves the theme as it is.
constexpr double kTweakMin = -1;
constexpr double kTweakMax = 1;
constexpr double kTweakStep = 0.01;
// The chosen swatch is ringed; the others show their colour to the edge.
constexpr float kChosenSwatchBorder = 2;
constexpr float kSwatchRadius = 3;

// The palette slots the theme editor offers, in the order they are shown.
constexpr std::array<std::string_view, 23> kColorSlots = {
    "foreground", "background", "selection", "input_background",
    "echo",       "output",     "warn",      "ansi0",
    "ansi1",      "ansi2",      "ansi3",     "ansi4",
    "ansi5",      "ansi6",      "ansi7",     "ansi8",
    "ansi9",      "ansi10",     "ansi11",    "ansi12",
    "ansi13",     "ansi14",     "ansi15"};

// A labelled input that commits on Enter and when it loses the focus.
template <typename Input>
Element field(std::string label, std::string id, const std::string& value, Message commit) {
    return blocks::form_row<Message>(
        std::move(label),
        element::text_input<Message>("", value)
            .id(std::move(id))
            .on_input([](std::string text) { return Message(Input{std::move(text)}); })
            .on_submit(commit)
            .on_blur(commit));
}

template <typename Toggled> Element toggle(std::string label, std::string id, bool on) {
    return element::checkbox<Message>(std::move(label), on)
        .id(std::move(id))
        .on_toggle([](bool value) { return Message(Toggled{value}); });
}

Element tweak_slider(std::string label, std::string id, Tweak which, float value) {
    return blocks::form_row<Message>(
        std::move(label), element::slider<Message>(kTweakMin, kTweakMax, value)
                              .id(std::move(id))
                              .step(kTweakStep)
                              .on_change([which](double moved) {
                                  return Message(TweakChanged{static_cast<float>(moved), which});
                              })
                              .on_release(TweakCommitted{}));
}

Element swatch(std::string_view slot, const element::Color& color, bool chosen) {
    element::ContainerStyle style;
    style.background = color;
    style.border = {.color = chosen ? element::Color::white() : element::Color::transparent(),
                    .width = chosen ? kChosenSwatchBorder : 0.0F,
                    .radius = element::Radius::all(kSwatchRadius)};
    return element::button<Message>(element::container<Message>(element::text(""))
                                        .width(element::Length::fixed(look::kSwatchSize))
                                        .height(element::Length::fixed(look::kSwatchSize))
                                        .style(std::move(style)))
        .id("settings-preferences-slot-" + std::string(slot))
        .padding(0)
        .on_press(ColorSlotClicked{std::string(slot)});
}

Element swatches(const State& state) {
    const prefs::TerminalPalette palette = prefs::effective_palette(state.working);
    auto row = element::row<Message>().spacing(look::kTightSpacing);
    for (std::string_view slot : kColorSlots) {
        const auto color = prefs::theme_color_slot_get(palette, slot);
        if (!color) continue;
        row.push(swatch(slot, *color, state.color_picker && state.color_picker->slot == slot));
    }
    return row;
}

// The adjustment sliders, the palette's slots and, for the chosen slot, the colour picker.
Element theme_editor(const State& state) {
    const auto found = state.working.theme_tweaks.find(prefs::theme_tweaks_key(state.working));
    const tarvex_records::settings::ThemeTweaks tweaks =
        found == state.working.theme_tweaks.end() ? tarvex_records::settings::ThemeTweaks{}
                                                  : found->second;
    auto editor =
        element::column<Message>({tweak_slider("Brightness", "settings-preferences-brightness",
                                               Tweak::Brightness, tweaks.brightness),
                                  tweak_slider("Contrast", "settings-preferences-contrast",
                                               Tweak::Contrast, tweaks.contrast),
                                  tweak_slider("Saturation", "settings-preferences-saturation",
                                               Tweak::Saturation, tweaks.saturation),
                                  tweak_slider("Background", "settings-preferences-background",
                                               Tweak::Background, tweaks.background),
                                  swatches(state)})
            .spacing(look::kControlSpacing);
    if (state.color_picker) {
        const ColorPickerState& picker = *state.color_picker;
        editor.push(element::text(picker.slot + "  " +
                                  color_picker::rgb_to_hex(color_picker::hsv_to_rgb(picker.hsv)))
                        .id("settings-preferences-picker-slot"));
        editor.push(Element(
            color_picker::color_picker_view(picker.hsv).map([](color_picker::ColorPickerEdit edit) {
                return Message(ColorPicked{edit});
            })));
        editor.push(blocks::text_button<Message>("Reset colour", "settings-preferences-slot-reset",
                                                 ColorSlotReset{}));
    }
    editor.push(element::row<Message>(
                    {blocks::text_button<Message>(
                         "Reset adjustments", "settings-preferences-tweaks-reset", TweaksReset{}),
                     blocks::text_button<Message>("Clear colour overrides",
                                                  "settings-preferences-overrides-clear",
                                                  OverridesCleared{})})
                    .spacing(look::kControlSpacing));
    return editor;
}

Element theme_picker(const Settings& working) {
    std::vector<std::string> names;
    for (std::string_view name : prefs::theme_names()) {
        names.emplace_back(name);
    }
    return element::pick_list<Message>(std::move(names), working.theme)
        .id("settings-preferences-theme")
        .on_select([](std::string theme) { return Message(ThemeSelected{std::move(theme)}); });
}

Element font_picker(const State& state) {
    return element::pick_list<Message>(state.system_fonts.value_or(std::vector<std::string>{}),
                                       state.working.terminal_font_family)
        .id("settings-preferences-font")
        .on_select(
            [](std::string family) { return Message(FontFamilySelected{std::move(family)}); });
}

} // namespace

Element preferences_view(const State& state) {
    const Settings& working = state.working;
    return element::column<Message>(
               {blocks::page_header("Preferences"),
                blocks::form_row<Message>("Theme", theme_picker(working)),
                blocks::form_row<Message>("Terminal font", font_picker(state)),
                field<FontSizeInput>("Font size", "settings-preferences-font-size",
                                     state.font_size_text, FontSizeCommit{}),
                field<LineLengthInput>("Line length", "settings-preferences-line-length",
                                       state.line_length_text, LineLengthCommit{}),
                field<ScrollbackInput>("Scrollback lines", "settings-preferences-scrollback",
                                       state.scrollback_text, ScrollbackCommit{}),
                field<SeparatorInput>("Command separator", "settings-preferences-separator",
                                      state.separator_text, SeparatorCommit{}),
                field<PrefixInput>("Raw line prefix", "settings-preferences-prefix",
                                   state.prefix_text, PrefixCommit{}),
                toggle<HidePaneHeadersToggled>("Hide pane headers",
                                               "settings-preferences-hide-headers",
                                               working.hide_pane_headers),
                toggle<LoggingToggled>("Log sessions", "settings-preferences-logging",
                                       working.logging.enabled),
                toggle<LogRawToggled>("Log raw output", "settings-preferences-log-raw",
                                      working.logging.log_raw),
                toggle<AdvancedScriptingToggled>("Advanced scripting features",
                                                 "settings-preferences-advanced-scripting",
                                                 working.advanced_scripting_features),
                toggle<AutoUpdateCheckToggled>("Check for updates automatically",
                                               "settings-preferences-auto-update",
                                               working.auto_check_for_updates),
                toggle<AdjustColorsToggled>("Adjust colours", "settings-preferences-adjust-colors",
                                            state.colors_expanded),
                state.colors_expanded ? theme_editor(state) : Element()})
        .spacing(look::kControlSpacing);
}

} // namespace tarvex_ui::windows::settings::preferences
