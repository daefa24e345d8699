#include "terminal_themes/theme_tweaks.hpp"

#include "variant/overloaded.hpp"
#include "widgets/color_picker/color_picker.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tarvex_ui::terminal_themes {
namespace {

namespace picker = widgets::color_picker;
using tarvex_records::settings::ThemeTweaks;

constexpr float kSurfaceShiftScale = 0.35F;
constexpr float kBrightnessScale = 0.25F;
constexpr float kMaxChannel = 255.0F;

float clamp_unit(float value) { return std::clamp(value, -1.0F, 1.0F); }
float clamp01(float value) { return std::clamp(value, 0.0F, 1.0F); }

// NaN counts as "not neutral", so a broken setting still goes through the clamps.
bool is_set(float amount) { return !(amount == 0); }

Color shift_color_value(Color color, float amount) {
    picker::HsvColor hsv = picker::rgb_to_hsv(color);
    hsv.value = clamp01(hsv.value + amount);
    return picker::hsv_to_rgb(hsv);
}

struct TextAmounts {
    float brightness;
    float saturation;
    float contrast;
    Color background;
};

Color tweak_text_color(Color color, const TextAmounts& amounts) {
    if (is_set(amounts.brightness)) color = shift_color_value(color, amounts.brightness);
    if (is_set(amounts.saturation)) {
        picker::HsvColor hsv = picker::rgb_to_hsv(color);
        hsv.saturation = clamp01(hsv.saturation * (1 + amounts.saturation));
        color = picker::hsv_to_rgb(hsv);
    }
    if (is_set(amounts.contrast)) {
        auto push = [&](float channel, float background) {
            return clamp01(background + (channel - background) * (1 + amounts.contrast));
        };
        color = Color{.r = push(color.r, amounts.background.r),
                      .g = push(color.g, amounts.background.g),
                      .b = push(color.b, amounts.background.b),
                      .a = color.a};
    }
    return color;
}

std::optional<unsigned> hex_value(std::string_view digits) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<Color> parse_hex_color(std::string_view text) {
    if (!text.starts_with('#')) return std::nullopt;
    text.remove_prefix(1);
    if (!std::ranges::all_of(text,
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    auto channel = [](std::string_view digits) {
        const unsigned value = *hex_value(digits);
        return digits.size() == 1 ? static_cast<float>(value * 17) / kMaxChannel
                                  : static_cast<float>(value) / kMaxChannel;
    };
    switch (text.size()) {
    case 3:
        return Color{channel(text.substr(0, 1)), channel(text.substr(1, 1)),
                     channel(text.substr(2, 1)), 1};
    case 6:
    case 8: {
        float alpha = 1;
        if (text.size() == 8) alpha = std::round(channel(text.substr(6, 2)) * 100) / 100;
        return Color{channel(text.substr(0, 2)), channel(text.substr(2, 2)),
                     channel(text.substr(4, 2)), alpha};
    }
    default:
        return std::nullopt;
    }
}

TerminalPalette theme_apply_tweaks(const TerminalPalette& base, const ThemeTweaks& tweaks) {
    TerminalPalette palette = base;
    const float shift = clamp_unit(tweaks.background) * kSurfaceShiftScale;
    if (is_set(shift)) {
        palette.background = shift_color_value(base.background, shift);
        palette.input_background = shift_color_value(base.input_background, shift);
        palette.selection = shift_color_value(base.selection, shift);
    }
    const TextAmounts amounts{.brightness = clamp_unit(tweaks.brightness) * kBrightnessScale,
                              .saturation = clamp_unit(tweaks.saturation),
                              .contrast = clamp_unit(tweaks.contrast),
                              .background = palette.background};
    for (Color& color : palette.ansi) {
        color = tweak_text_color(color, amounts);
    }
    for (Color* color : {&palette.foreground, &palette.echo, &palette.warn, &palette.output}) {
        *color = tweak_text_color(*color, amounts);
    }
    for (const auto& [key, value] : tweaks.overrides) {
        Color* slot = tarvex_theme::palette::color_slot(palette, key);
        auto parsed = parse_hex_color(value);
        if (slot && parsed) *slot = *parsed;
    }
    return palette;
}

bool is_neutral(const ThemeTweaks& tweaks) {
    return tweaks.background == 0 && tweaks.brightness == 0 && tweaks.contrast == 0 &&
           tweaks.saturation == 0 && tweaks.overrides.empty();
}

std::string theme_tweaks_key(const tarvex_records::settings::Settings& settings) {
    return std::string(theme_find(settings.theme).name);
}

TerminalPalette effective_palette(const tarvex_records::settings::Settings& settings) {
    const TerminalPalette& theme = theme_find(settings.theme);
    auto tweaks = settings.theme_tweaks.find(std::string(theme.name));
    if (tweaks == settings.theme_tweaks.end() || is_neutral(tweaks->second)) return theme;
    return theme_apply_tweaks(theme, tweaks->second);
}

Color theme_resolve_color(const TerminalPalette& palette,
                          const tarvex_records::terminal_text::Color& color) {
    using Span = tarvex_records::terminal_text::Color;
    // Bold default text below this summed channel distance from the background is unreadable.
    constexpr float kMinBoldDistance = 0.3F;
    const Color& background = palette.background;
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](const Span::Ansi& ansi) {
                              const std::size_t index = (ansi.index & 7U) + (ansi.bold ? 8U : 0U);
                              return palette.ansi[index];
                          },
                          [&](const Span::Rgb& rgb) {
                              auto toward = [](float from, float to, std::uint8_t amount) {
                                  return from +
                                         (to - from) * static_cast<float>(amount) / kMaxChannel;
                              };
                              return Color{.r = toward(background.r, palette.ansi[9].r, rgb.r),
                                           .g = toward(background.g, palette.ansi[10].g, rgb.g),
                                           .b = toward(background.b, palette.ansi[12].b, rgb.b),
                                           .a = 1};
                          },
                          [&](const Span::Echo&) { return palette.echo; },
                          [&](const Span::Output&) { return palette.output; },
                          [&](const Span::Warn&) { return palette.warn; },
                          [&](const Span::DefaultForeground& fg) {
                              if (!fg.bold) return palette.foreground;
                              const Color& white = palette.ansi[15];
                              const float distance = std::abs(white.r - background.r) +
                                                     std::abs(white.g - background.g) +
                                                     std::abs(white.b - background.b);
                              return distance < kMinBoldDistance ? palette.foreground : white;
                          },
                          [](const Span::DefaultBackground&) { return Color::transparent(); },
                      },
                      color.value);
}

tarvex_records::settings::ScriptPalette
theme_palette_hex_list(const tarvex_records::settings::Settings& settings) {
    const TerminalPalette palette = effective_palette(settings);
    tarvex_records::settings::ScriptPalette script;
    std::ranges::transform(palette.ansi, script.ansi.begin(), picker::rgb_to_hex);
    script.foreground = picker::rgb_to_hex(palette.foreground);
    script.background = picker::rgb_to_hex(palette.background);
    script.echo = picker::rgb_to_hex(palette.echo);
    script.warn = picker::rgb_to_hex(palette.warn);
    script.output = picker::rgb_to_hex(palette.output);
    script.selection = picker::rgb_to_hex(palette.selection);
    script.input_background = picker::rgb_to_hex(palette.input_background);
    if (palette.accent) script.accent = picker::rgb_to_hex(*palette.accent);
    return script;
}

} // namespace tarvex_ui::terminal_themes
