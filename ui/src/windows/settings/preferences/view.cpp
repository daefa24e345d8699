#include "windows/settings/preferences/view.hpp"

#include "blocks/form_row.hpp"
#include "blocks/page_header.hpp"
#include "blocks/text_button.hpp"
#include "compiler/warnings.hpp"
#include "look/metrics.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"
#include "terminal_themes/terminal_themes.hpp"
#include "terminal_themes/theme_tweaks.hpp"
#include "windows/settings/look.hpp"
#include "windows/settings/preferences/values.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

namespace tarvex_ui::windows::settings::preferences {
namespace {

namespace element = tarvex_toolkit::element;
namespace metrics = tarvex_theme::look;
namespace color_picker = widgets::color_picker;
using Element = element::Element<Message>;

// A tweak slider runs from -1 to 1 in steps of 0.01; 0 leaves the theme as it is.
constexpr double kTweakMin = -1;
constexpr double kTweakMax = 1;
constexpr double kTweakStep = 0.01;
constexpr float kSwatchRadius = 3;

// The palette slots of the "Colors" tab, in its three rows, with the label under each.
struct SlotLabel {
    std::string_view slot;
    std::string_view label;
};
constexpr std::array<SlotLabel, 7> kNamedSlots = {{{"background", "bg"},
                                                   {"foreground", "fg"},
                                                   {"input_background", "input"},
                                                   {"selection", "sel"},
                                                   {"echo", "echo"},
                                                   {"warn", "warn"},
                                                   {"output", "out"}}};
constexpr std::size_t kAnsiSlots = 16;
constexpr std::size_t kAnsiPerRow = 8;

// Text sizes and widths of the section; hints are dim, the "invalid value" lines in the
// error colour.
constexpr double kTitleSize = 20;
constexpr double kHeadingSize = 15;
constexpr double kHintSize = 11;
constexpr double kInputTextSize = 14;
constexpr double kPickTextSize = 13;
constexpr double kGroupSpacing = 2;
constexpr double kSectionSpacing = 12;
constexpr double kDimAlpha = 0.6;
constexpr float kWideControl = 280;
constexpr float kNumberWidth = 120;
constexpr float kScrollbackWidth = 140;
constexpr float kShortWidth = 80;
constexpr float kBehaviorWidth = 320;

// The families the program ships, offered first whatever the system has.
constexpr std::array<std::string_view, 11> kBuiltInFonts = {"Geist Mono",
                                                            "Monaspace Argon Var",
                                                            "Monaspace Krypton Var",
                                                            "Monaspace Neon Var",
                                                            "Monaspace Radon Var",
                                                            "Monaspace Xenon Var",
                                                            "Courier Prime",
                                                            "Departure Mono",
                                                            "Fira Mono",
                                                            "Lilex",
                                                            "VT323"};

constexpr std::array<std::pair<tarvex_records::settings::CommandInputBehavior, std::string_view>, 3>
    kBehaviors = {{
        {tarvex_records::settings::CommandInputBehavior::SelectAllClearOnBlur,
         "Select all on send, clear when unfocused"},
        {tarvex_records::settings::CommandInputBehavior::SelectAll, "Select all on send"},
        {tarvex_records::settings::CommandInputBehavior::Clear, "Clear on send"},
    }};

Element heading(std::string text, double size) { return element::text(std::move(text)).size(size); }

Element hint(const SettingsLook& look, std::string text) {
    return element::text(std::move(text))
        .size(kHintSize)
        .color(look.theme.text.scale_alpha(kDimAlpha));
}

Element invalid_value_line(const SettingsLook& look, bool invalid, std::string id) {
    if (!invalid) return {};
    return element::text("invalid value")
        .size(kHintSize)
        .color(look.theme.danger)
        .id(std::move(id));
}

Element group(std::vector<Element> children) {
    return element::column<Message>(std::move(children)).spacing(kGroupSpacing);
}

Element rule() { return element::horizontal_rule(1); }

// A number input: its text is kept on every edit and applied on Enter.
template <typename Input>
Element number_input(const SettingsLook& look, std::string placeholder, std::string id,
                     const std::string& value, Message submit, float width) {
    return element::text_input<Message>(std::move(placeholder), value)
        .id(std::move(id))
        .size(kInputTextSize)
        .style(look.styles.text_input)
        .width(element::Length::fixed(width))
        .on_input([](std::string text) { return Message(Input{std::move(text)}); })
        .on_submit(std::move(submit));
}

template <typename Toggled> Element toggle(std::string label, std::string id, bool on) {
    return element::checkbox<Message>(std::move(label), on)
        .id(std::move(id))
        .on_toggle([](bool value) { return Message(Toggled{value}); });
}

constexpr float kCardWidth = 320;
constexpr double kCardPadding = 10;
constexpr double kCardSpacing = 10;
constexpr double kTabTextSize = 12;
constexpr double kSwatchLabelSize = 9;
constexpr float kPreviewSquare = 12;
constexpr float kOverriddenBorder = 2;
constexpr float kPlainBorder = 1;

Element filled(const element::Color& color, float width, float height,
               std::optional<element::Border> border = std::nullopt) {
    element::ContainerStyle style;
    style.background = color;
    if (border) style.border = *border;
    return element::container<Message>(element::text(""))
        .width(element::Length::fixed(width))
        .height(element::Length::fixed(height))
        .style(std::move(style));
}

// An adjustment's value with its sign and two decimals: +0.25, -1.00.
std::string signed_value(float value) {
    const double shown = std::clamp(static_cast<double>(value), kTweakMin, kTweakMax);
    char text[16];
    std::snprintf(text, sizeof text, "%+.2f", shown == 0 ? 0.0 : shown);
    return text;
}

Element appearance_tab_button(const SettingsLook& look, std::string label, bool selected,
                              bool show_colors) {
    return element::button<Message>(element::text(label).size(kTabTextSize))
        .id("settings-preferences-tab-" + label)
        .padding(element::Padding::axes(3, 10))
        .style(selected ? look.styles.selected : look.styles.tab)
        .on_press(AdjustColorsToggled{show_colors});
}

Element theme_adjustment_row(const SettingsLook& look, std::string label, Tweak which,
                             float value) {
    std::string id = "settings-preferences-" + label;
    std::ranges::transform(id, id.begin(), [](unsigned char c) { return std::tolower(c); });
    return element::column<Message>(
               {element::row<Message>(
                    {hint(look, label), element::horizontal_space(),
                     element::text(signed_value(value)).size(kHintSize).id(id + "-value")}),
                element::slider<Message>(
                    kTweakMin, kTweakMax,
                    std::clamp(static_cast<double>(value), kTweakMin, kTweakMax))
                    .id(std::move(id))
                    .step(kTweakStep)
                    .width(element::fill)
                    .height(element::Length::fixed(16))
                    .on_change([which](double moved) {
                        return Message(TweakChanged{static_cast<float>(moved), which});
                    })
                    .on_release(TweakCommitted{})})
        .spacing(kGroupSpacing);
}

Element color_slot_swatch(const SettingsLook& look, const terminal_themes::TerminalPalette& palette,
                          const tarvex_records::settings::ThemeTweaks& tweaks,
                          const std::optional<ColorPickerState>& selected, std::string_view slot,
                          std::string_view label) {
    const element::Color color =
        terminal_themes::theme_color_slot_get(palette, slot).value_or(element::Color::white());
    const bool chosen = selected && selected->slot == slot;
    const bool overridden = tweaks.overrides.contains(std::string(slot));
    const element::Border border{
        .color = chosen ? look.theme.text : (overridden ? look.theme.accent : look.theme.border),
        .width = chosen || overridden ? kOverriddenBorder : kPlainBorder,
        .radius = element::Radius::all(kSwatchRadius)};
    return element::column<Message>({element::button<Message>(filled(color, metrics::kSwatchSize,
                                                                     metrics::kSwatchSize, border))
                                         .id("settings-preferences-slot-" + std::string(slot))
                                         .padding(0)
                                         .on_press(ColorSlotClicked{std::string(slot)}),
                                     element::text(std::string(label)).size(kSwatchLabelSize)})
        .spacing(1)
        .align_x(element::Alignment::Center);
}

Element adjust_tab(const SettingsLook& look, const tarvex_records::settings::ThemeTweaks& tweaks) {
    return element::column<Message>(
               {theme_adjustment_row(look, "Background", Tweak::Background, tweaks.background),
                theme_adjustment_row(look, "Brightness", Tweak::Brightness, tweaks.brightness),
                theme_adjustment_row(look, "Contrast", Tweak::Contrast, tweaks.contrast),
                theme_adjustment_row(look, "Saturation", Tweak::Saturation, tweaks.saturation),
                hint(look, "Background moves surfaces only; Contrast expands text away from the "
                           "background."),
                blocks::text_button<Message>("Reset adjustments", 12, 3, 8, look.styles.secondary,
                                             "settings-preferences-tweaks-reset", TweaksReset{})})
        .spacing(8);
}

Element colors_tab(const SettingsLook& look, const State& state,
                   const terminal_themes::TerminalPalette& palette,
                   const tarvex_records::settings::ThemeTweaks& tweaks) {
    auto tab = element::column<Message>().spacing(6);
    auto named = element::row<Message>().spacing(metrics::kTightSpacing);
    for (const SlotLabel& slot : kNamedSlots) {
        named.push(
            color_slot_swatch(look, palette, tweaks, state.color_picker, slot.slot, slot.label));
    }
    tab.push(std::move(named));
    for (std::size_t first = 0; first < kAnsiSlots; first += kAnsiPerRow) {
        auto ansi = element::row<Message>().spacing(metrics::kTightSpacing);
        for (std::size_t i = first; i < first + kAnsiPerRow; ++i) {
            const std::string number = std::to_string(i);
            ansi.push(color_slot_swatch(look, palette, tweaks, state.color_picker, "ansi" + number,
                                        number));
        }
        tab.push(std::move(ansi));
    }
    if (state.color_picker) {
        const ColorPickerState& picker = *state.color_picker;
        tab.push(element::column<Message>(
                     {element::row<Message>(
                          {hint(look, "Override: " + picker.slot), element::horizontal_space(),
                           blocks::text_button<Message>(
                               "Clear override", 11, 2, 6, look.styles.secondary,
                               "settings-preferences-slot-reset", ColorSlotReset{})})
                          .spacing(8)
                          .align_y(element::Alignment::Center),
                      Element(color_picker::color_picker_view(picker.hsv)
                                  .map([](color_picker::ColorPickerEdit edit) {
                                      return Message(ColorPicked{edit});
                                  }))})
                     .spacing(metrics::kTightSpacing));
    }
    tab.push(blocks::text_button<Message>("Reset all colors", 12, 3, 8, look.styles.secondary,
                                          "settings-preferences-overrides-clear",
                                          OverridesCleared{}));
    return tab;
}

TARVEX_BOGUS_UNINITIALIZED_BEGIN
Element preview(const SettingsLook& look, const terminal_themes::TerminalPalette& palette) {
    auto squares = element::row<Message>().spacing(2);
    for (std::size_t i = 0; i < kAnsiSlots; ++i) {
        squares.push(
            filled(terminal_themes::theme_color_slot_get(palette, "ansi" + std::to_string(i))
                       .value_or(element::Color::white()),
                   kPreviewSquare, kPreviewSquare));
    }
    element::ContainerStyle style;
    style.background = palette.background;
    style.border = {.color = look.theme.border, .width = 1, .radius = element::Radius::all(0)};
    return element::container<Message>(
               element::column<Message>({element::text("The quick brown fox")
                                             .size(13)
                                             .color(palette.foreground)
                                             .id("settings-preferences-preview-text"),
                                         std::move(squares)})
                   .spacing(6))
        .id("settings-preferences-preview")
        .padding(10)
        .width(element::fill)
        .style(std::move(style));
}
TARVEX_BOGUS_UNINITIALIZED_END

// The current theme's adjustments and colour overrides, with a preview of the outcome.
Element theme_editor(const SettingsLook& look, const State& state) {
    const auto found =
        state.working.theme_tweaks.find(terminal_themes::theme_tweaks_key(state.working));
    const tarvex_records::settings::ThemeTweaks tweaks =
        found == state.working.theme_tweaks.end() ? tarvex_records::settings::ThemeTweaks{}
                                                  : found->second;
    const terminal_themes::TerminalPalette palette =
        terminal_themes::effective_palette(state.working);
    const bool colors = state.colors_expanded;
    return element::container<Message>(
               element::column<Message>(
                   {element::row<Message>({appearance_tab_button(look, "Adjust", !colors, false),
                                           appearance_tab_button(look, "Colors", colors, true)})
                        .spacing(metrics::kTightSpacing),
                    colors ? colors_tab(look, state, palette, tweaks) : adjust_tab(look, tweaks),
                    preview(look, palette)})
                   .spacing(kCardSpacing))
        .id("settings-preferences-theme-card")
        .width(element::Length::fixed(kCardWidth))
        .padding(kCardPadding)
        .style(look.styles.panel);
}

} // namespace

std::vector<std::string> terminal_font_options(const State& state) {
    std::vector<std::string> options(kBuiltInFonts.begin(), kBuiltInFonts.end());
    const auto offered = [&options](std::string_view name) {
        return std::ranges::find(options, name) != options.end();
    };
    if (state.system_fonts) {
        for (const std::string& family : *state.system_fonts) {
            if (std::ranges::find(kBuiltInFonts, family) == kBuiltInFonts.end()) {
                options.push_back(family);
            }
        }
    }
    const std::string& stored = state.working.terminal_font_family;
    if (!stored.empty() && !offered(stored)) options.push_back(stored);
    return options;
}

std::vector<std::string> theme_options(const Settings& working) {
    std::vector<std::string> options;
    for (std::string_view name : terminal_themes::theme_names()) {
        options.emplace_back(name);
    }
    if (!working.theme.empty() && std::ranges::find(options, working.theme) == options.end()) {
        options.push_back(working.theme);
    }
    return options;
}

namespace {

Element behavior_picker(tarvex_records::settings::CommandInputBehavior chosen) {
    std::vector<std::string> labels;
    std::string selected;
    for (const auto& [behavior, label] : kBehaviors) {
        labels.emplace_back(label);
        if (behavior == chosen) selected = label;
    }
    return element::pick_list<Message>(std::move(labels), selected)
        .id("settings-preferences-input-behavior")
        .text_size(kPickTextSize)
        .width(element::Length::fixed(kBehaviorWidth))
        .on_select([](const std::string& label) {
            for (const auto& [behavior, text] : kBehaviors) {
                if (text == label) return Message(InputBehaviorSelected{behavior});
            }
            return Message(InputBehaviorSelected{});
        });
}

Element appearance(const SettingsLook& look, const State& state) {
    const Settings& working = state.working;
    return element::column<Message>(
               {heading("Appearance", kHeadingSize),
                group({hint(look, "Terminal font"),
                       element::pick_list<Message>(terminal_font_options(state),
                                                   working.terminal_font_family)
                           .id("settings-preferences-font")
                           .text_size(kPickTextSize)
                           .width(element::Length::fixed(kWideControl))
                           .on_select([](std::string family) {
                               return Message(FontFamilySelected{std::move(family)});
                           })}),
                group({hint(look, "Font size"),
                       number_input<FontSizeInput>(look, "16", "settings-preferences-font-size",
                                                   state.font_size_text, FontSizeCommit{},
                                                   kNumberWidth),
                       invalid_value_line(look, !font_size_value(state.font_size_text),
                                          "settings-preferences-font-size-invalid"),
                       hint(look, "Press Enter to apply.")}),
                group({hint(look, "Line length"),
                       number_input<LineLengthInput>(
                           look, "wrap to window", "settings-preferences-line-length",
                           state.line_length_text, LineLengthCommit{}, kNumberWidth),
                       invalid_value_line(look, !line_length_value(state.line_length_text),
                                          "settings-preferences-line-length-invalid"),
                       hint(look, "Maximum characters per line before wrapping; empty wraps to the "
                                  "window width. Press Enter to apply.")}),
                group({hint(look, "Theme"),
                       element::pick_list<Message>(theme_options(working), working.theme)
                           .id("settings-preferences-theme")
                           .text_size(kPickTextSize)
                           .width(element::Length::fixed(kWideControl))
                           .on_select([](std::string theme) {
                               return Message(ThemeSelected{std::move(theme)});
                           })}),
                theme_editor(look, state),
                group({hint(look, "Scrollback"),
                       number_input<ScrollbackInput>(
                           look, "100000", "settings-preferences-scrollback", state.scrollback_text,
                           ScrollbackCommit{}, kScrollbackWidth),
                       invalid_value_line(look, !scrollback_value(state.scrollback_text),
                                          "settings-preferences-scrollback-invalid"),
                       hint(look, "Lines kept per session. Press Enter to apply.")}),
                group({toggle<HidePaneHeadersToggled>(
                           "Hide panel headers unless the main menu is active",
                           "settings-preferences-hide-headers", working.hide_pane_headers),
                       hint(look,
                            "Session and pane title bars show only while a window's toolbar is "
                            "expanded (headers are also the drag handles for rearranging panes; "
                            "dividers still resize either way). Scripts can pin a pane's header "
                            "on.")})})
        .spacing(kSectionSpacing);
}

Element input(const SettingsLook& look, const State& state) {
    // The separator and the prefix apply on every edit; Enter applies them again.
    const auto text_field = [&look](auto to_message, std::string placeholder, std::string id,
                                    const std::string& value, Message submit) {
        return element::text_input<Message>(std::move(placeholder), value)
            .id(std::move(id))
            .size(kInputTextSize)
            .style(look.styles.text_input)
            .width(element::Length::fixed(kShortWidth))
            .on_input(to_message)
            .on_submit(std::move(submit));
    };
    return element::column<Message>(
               {heading("Input", kHeadingSize),
                group(
                    {hint(look, "Command separator"),
                     text_field(
                         [](std::string text) { return Message(SeparatorInput{std::move(text)}); },
                         ";", "settings-preferences-separator", state.separator_text,
                         SeparatorCommit{}),
                     hint(look, "Splits one input line into multiple commands.")}),
                group({hint(look, "Raw line prefix"),
                       text_field(
                           [](std::string text) { return Message(PrefixInput{std::move(text)}); },
                           "\\", "settings-preferences-prefix", state.prefix_text, PrefixCommit{}),
                       hint(look, "Lines starting with this are sent exactly as typed, minus the "
                                  "prefix. Bypasses aliases and the command separator above.")}),
                group({hint(look, "Command input"),
                       behavior_picker(state.working.command_input_behavior),
                       hint(look,
                            "What happens to the input box and its text after you press Enter")})})
        .spacing(kSectionSpacing);
}

} // namespace

Element preferences_view(const State& state, const SettingsLook& look) {
    const Settings& working = state.working;
    return element::column<Message>(
               {heading("Preferences", kTitleSize), appearance(look, state), rule(),
                input(look, state), rule(), heading("Logging", kHeadingSize),
                toggle<LoggingToggled>("Write session logs (plain text)",
                                       "settings-preferences-logging", working.logging.enabled),
                group(
                    {toggle<LogRawToggled>("Also write raw logs (includes ANSI color codes)",
                                           "settings-preferences-log-raw", working.logging.log_raw),
                     hint(look, "Raw logs start with the next connection.")}),
                rule(), heading("Advanced", kHeadingSize),
                group(
                    {toggle<AdvancedScriptingToggled>("Enable advanced scripting features",
                                                      "settings-preferences-advanced-scripting",
                                                      working.advanced_scripting_features),
                     hint(look, "Unlocks \u201cRemove sandbox\u201d (run an installed package with "
                                "full access, as if you wrote it) and the script inspector in the "
                                "Automations window. Reopen Automations after changing this.")}),
                rule(), heading("Updates", kHeadingSize),
                toggle<AutoUpdateCheckToggled>("Automatically check for updates",
                                               "settings-preferences-auto-update",
                                               working.auto_check_for_updates)})
        .spacing(kSectionSpacing);
}

} // namespace tarvex_ui::windows::settings::preferences
