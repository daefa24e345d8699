#include "windows/settings/preferences/update.hpp"

#include "json/float_text.hpp"
#include "terminal_themes/theme_tweaks.hpp"
#include "variant/overloaded.hpp"
#include "windows/settings/preferences/tasks.hpp"
#include "windows/settings/preferences/values.hpp"

#include <cmath>

namespace tarvex_ui::windows::settings::preferences {
namespace {

using tarvex_records::settings::ThemeTweaks;
namespace color_picker = widgets::color_picker;

constexpr std::size_t kMaxSeparatorCharacters = 4;

// Shown for a name that is no palette slot, as its swatch shows it.
constexpr color_picker::Color kUnknownSlotColor{1, 1, 1, 1};

std::string font_size_text(float size) {
    std::string text;
    tarvex_platform::json::append_float(text, size);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

// The first `count` characters of UTF-8 `text`.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return std::string(text.substr(0, end));
}

Update unchanged() { return {.task = {}, .request = std::nullopt}; }

Update apply_change(State& state, request::SettingsChanged change) {
    change.edit(state.working);
    return {.task = {}, .request = std::move(change)};
}

Update apply(State& state, SettingsEdit edit) {
    return apply_change(state, {.edit = std::move(edit), .delete_update_check_seed = false});
}

template <typename T> Update set_field(State& state, T Settings::*field, T value) {
    return apply(
        state, [field, value = std::move(value)](Settings& settings) { settings.*field = value; });
}

// The automatic check's setting takes the seed of the checks with it.
Update set_auto_update_check(State& state, bool on) {
    return apply_change(state,
                        {.edit = [on](Settings& settings) { settings.auto_check_for_updates = on; },
                         .delete_update_check_seed = true});
}

ThemeTweaks& current_tweaks(Settings& settings) {
    return settings.theme_tweaks[terminal_themes::theme_tweaks_key(settings)];
}

// Hands the application the working theme's whole tweak record; an all-default record is
// dropped instead, so an untouched theme leaves no trace in the saved settings.
Update apply_appearance(State& state) {
    const std::string key = terminal_themes::theme_tweaks_key(state.working);
    const auto found = state.working.theme_tweaks.find(key);
    if (found == state.working.theme_tweaks.end() || terminal_themes::is_neutral(found->second)) {
        return apply(state, [key](Settings& settings) { settings.theme_tweaks.erase(key); });
    }
    return apply(state, [key, tweaks = found->second](Settings& settings) {
        settings.theme_tweaks[key] = tweaks;
    });
}

float& tweak_field(ThemeTweaks& tweaks, Tweak which) {
    switch (which) {
    case Tweak::Brightness:
        return tweaks.brightness;
    case Tweak::Contrast:
        return tweaks.contrast;
    case Tweak::Saturation:
        return tweaks.saturation;
    case Tweak::Background:
        return tweaks.background;
    }
    return tweaks.brightness;
}

Update reset_tweaks(State& state) {
    ThemeTweaks& tweaks = current_tweaks(state.working);
    for (Tweak which : {Tweak::Brightness, Tweak::Contrast, Tweak::Saturation, Tweak::Background}) {
        tweak_field(tweaks, which) = 0;
    }
    return apply_appearance(state);
}

Update click_color_slot(State& state, std::string slot) {
    if (state.color_picker && state.color_picker->slot == slot) {
        state.color_picker.reset();
        return unchanged();
    }
    const terminal_themes::TerminalPalette palette =
        terminal_themes::effective_palette(state.working);
    const auto color =
        terminal_themes::theme_color_slot_get(palette, slot).value_or(kUnknownSlotColor);
    state.color_picker = ColorPickerState{std::move(slot), color_picker::rgb_to_hsv(color)};
    return unchanged();
}

// A drag moves the override along without telling anyone; the release applies it.
Update pick_color(State& state, color_picker::ColorPickerEdit edit) {
    if (!state.color_picker) return unchanged();
    ColorPickerState& picker = *state.color_picker;
    const auto picked = color_picker::color_picker_apply_hsv(picker.hsv, edit);
    current_tweaks(state.working).overrides[picker.slot] =
        color_picker::rgb_to_hex(picked.value_or(color_picker::hsv_to_rgb(picker.hsv)));
    if (!picked) return unchanged();
    return apply_appearance(state);
}

Update reset_color_slot(State& state) {
    if (!state.color_picker) return unchanged();
    const std::string slot = std::move(state.color_picker->slot);
    state.color_picker.reset();
    if (auto found =
            state.working.theme_tweaks.find(terminal_themes::theme_tweaks_key(state.working));
        found != state.working.theme_tweaks.end()) {
        found->second.overrides.erase(slot);
    }
    return apply_appearance(state);
}

Update clear_overrides(State& state) {
    state.color_picker.reset();
    current_tweaks(state.working).overrides.clear();
    return apply_appearance(state);
}

Update commit_font_size(State& state) {
    const auto size = font_size_value(state.font_size_text);
    if (!size) return unchanged();
    return apply(state, [size = *size](Settings& settings) { settings.terminal_font_size = size; });
}

Update commit_line_length(State& state) {
    const auto length = line_length_value(state.line_length_text);
    if (!length) return unchanged();
    return apply(
        state, [length = *length](Settings& settings) { settings.terminal_line_length = length; });
}

Update commit_scrollback(State& state) {
    const auto lines = scrollback_value(state.scrollback_text);
    if (!lines) return unchanged();
    return apply(state,
                 [lines = *lines](Settings& settings) { settings.scrollback_length = lines; });
}

// Keeps the text of an input; it reaches the settings when committed.
Update keep_text(std::string& field, std::string text) {
    field = std::move(text);
    return unchanged();
}

} // namespace

State make_state(Settings settings) {
    State state;
    state.font_size_text = font_size_text(settings.terminal_font_size);
    state.line_length_text =
        settings.terminal_line_length ? std::to_string(*settings.terminal_line_length) : "";
    state.scrollback_text = std::to_string(settings.scrollback_length);
    state.separator_text = settings.command_separator;
    state.prefix_text = settings.raw_line_prefix;
    state.working = std::move(settings);
    return state;
}

tarvex_toolkit::task::Task<Message> preferences_open(const State& state) {
    if (state.system_fonts) return {};
    return load_system_fonts();
}

Update preferences_update(State& state, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](FontFamilySelected& selected) {
                return set_field(state, &Settings::terminal_font_family,
                                 std::move(selected.family));
            },
            [&](FontSizeInput& input) {
                return keep_text(state.font_size_text, std::move(input.text));
            },
            [&](FontSizeCommit&) { return commit_font_size(state); },
            [&](LineLengthInput& input) {
                return keep_text(state.line_length_text, std::move(input.text));
            },
            [&](LineLengthCommit&) { return commit_line_length(state); },
            [&](ThemeSelected& selected) {
                state.color_picker.reset();
                return set_field(state, &Settings::theme, std::move(selected.theme));
            },
            [&](ScrollbackInput& input) {
                return keep_text(state.scrollback_text, std::move(input.text));
            },
            [&](ScrollbackCommit&) { return commit_scrollback(state); },
            [&](SeparatorInput& input) {
                state.separator_text = first_characters(input.text, kMaxSeparatorCharacters);
                return set_field(state, &Settings::command_separator, state.separator_text);
            },
            [&](SeparatorCommit&) {
                return set_field(state, &Settings::command_separator, state.separator_text);
            },
            [&](PrefixInput& input) {
                state.prefix_text = std::move(input.text);
                return set_field(state, &Settings::raw_line_prefix, state.prefix_text);
            },
            [&](PrefixCommit&) {
                return set_field(state, &Settings::raw_line_prefix, state.prefix_text);
            },
            [&](InputBehaviorSelected& selected) {
                return set_field(state, &Settings::command_input_behavior, selected.behavior);
            },
            [&](HidePaneHeadersToggled& toggled) {
                return set_field(state, &Settings::hide_pane_headers, toggled.on);
            },
            [&](LoggingToggled& toggled) {
                return apply(state, [on = toggled.on](Settings& s) { s.logging.enabled = on; });
            },
            [&](LogRawToggled& toggled) {
                return apply(state, [on = toggled.on](Settings& s) { s.logging.log_raw = on; });
            },
            [&](AdvancedScriptingToggled& toggled) {
                return set_field(state, &Settings::advanced_scripting_features, toggled.on);
            },
            [&](AutoUpdateCheckToggled& toggled) {
                return set_auto_update_check(state, toggled.on);
            },
            [&](SystemFontsLoaded& loaded) {
                state.system_fonts = std::move(loaded.families);
                return unchanged();
            },
            [&](AdjustColorsToggled& toggled) {
                state.colors_expanded = toggled.on;
                return unchanged();
            },
            [&](TweakChanged& changed) {
                if (std::isfinite(changed.value)) {
                    tweak_field(current_tweaks(state.working), changed.which) = changed.value;
                }
                return unchanged();
            },
            [&](TweakCommitted&) { return apply_appearance(state); },
            [&](TweaksReset&) { return reset_tweaks(state); },
            [&](ColorSlotClicked& clicked) {
                return click_color_slot(state, std::move(clicked.slot));
            },
            [&](ColorPicked& picked) { return pick_color(state, picked.edit); },
            [&](ColorSlotReset&) { return reset_color_slot(state); },
            [&](OverridesCleared&) { return clear_overrides(state); },
        },
        message);
}

} // namespace tarvex_ui::windows::settings::preferences
