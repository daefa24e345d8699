/*
 * Turns the user's settings into an immutable Appearance and publishes it for the whole process.
 * Building cleans up the raw values; publishing compares the result with the previous appearance,
 * advances the generation if the drawing changed, refreshes the derived widget colours and then
 * swaps the shared pointer. Readers load that pointer and keep their snapshot alive for as long as
 * they hold it.
 */
#include "looks/appearance.hpp"

#include "look/chrome_colors.hpp"
#include "looks/main_window_look.hpp"
#include "render/markdown_palette.hpp"
#include "render/widget_look.hpp"
#include "terminal_text/utf8_text.hpp"
#include "terminal_themes/theme_tweaks.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tarvex_ui::looks {
namespace {

using tarvex_records::settings::Settings;

constexpr float kMinFontSize = 8.0F;
constexpr float kMaxFontSize = 40.0F;
constexpr float kLineHeightFactor = 1.25F;
constexpr std::uint16_t kMinLineLength = 20;
constexpr std::uint16_t kMaxLineLength = 1000;
constexpr std::string_view kDefaultFamily = "Geist Mono";

// Built on first use from the default settings, so a reader that comes before any publish still
// gets a complete appearance.
std::atomic<std::shared_ptr<const Appearance>>& cell() {
    static std::atomic<std::shared_ptr<const Appearance>> published(
        std::make_shared<const Appearance>(appearance_prefs_from_settings(Settings{}, 0)));
    return published;
}

} // namespace

Appearance appearance_prefs_from_settings(const Settings& settings, std::uint64_t generation) {
    Appearance appearance;
    const std::string_view family =
        tarvex_platform::text::trim_white_space(settings.terminal_font_family);
    appearance.terminal_font_family = family.empty() ? kDefaultFamily : family;
    // NaN is no size at all; it gets the smallest rather than poisoning every layout.
    const float size =
        std::isnan(settings.terminal_font_size) ? kMinFontSize : settings.terminal_font_size;
    // Clamping alone would let NaN through, because its comparisons are all false. A size of 4
    // becomes 8 and 72 becomes 40.
    appearance.terminal_font_size = std::clamp(size, kMinFontSize, kMaxFontSize);
    // Uses the clamped size: 13 gives 16.25 and so 16, while 14 gives 17.5 and so 18.
    appearance.line_height = std::round(appearance.terminal_font_size * kLineHeightFactor);
    if (settings.terminal_line_length) {
        appearance.line_length =
            std::clamp(*settings.terminal_line_length, kMinLineLength, kMaxLineLength);
    }
    auto palette = std::make_shared<const terminal_themes::TerminalPalette>(
        terminal_themes::effective_palette(settings));
    // The name is copied out before the next line moves the palette pointer away.
    appearance.theme = std::string(palette->name);
    appearance.palette = std::move(palette);
    appearance.hide_pane_headers = settings.hide_pane_headers;
    appearance.command_input_behavior = settings.command_input_behavior;
    appearance.generation = generation;
    return appearance;
}

// Palettes are compared by content, since each build allocates a new one and the pointers would
// differ even for equal colours.
bool draws_differently(const Appearance& a, const Appearance& b) {
    return a.terminal_font_family != b.terminal_font_family ||
           a.terminal_font_size != b.terminal_font_size || a.line_height != b.line_height ||
           a.line_length != b.line_length || *a.palette != *b.palette;
}

// Call this on the GUI thread, because main_window_look keeps an unguarded cache.
std::shared_ptr<const Appearance> publish_appearance_prefs(const Settings& settings) {
    const std::shared_ptr<const Appearance> old = cell().load();
    Appearance next = appearance_prefs_from_settings(settings, old->generation);
    // From generation 4, a new font size gives 5; toggling just the pane headers stays at 4, yet
    // the new appearance is still published.
    if (draws_differently(next, *old)) ++next.generation;
    tarvex_theme::look::set_chrome_colors(
        tarvex_theme::look::chrome_colors_from_palette(*next.palette));
    tarvex_widgets::render::publish_markdown_palette(
        tarvex_widgets::render::markdown_palette_from(*next.palette));
    // Script widgets draw like the main window they sit in.
    tarvex_widgets::render::publish_widget_styles(main_window_look(next)->styles);
    auto published = std::make_shared<const Appearance>(std::move(next));
    cell().store(published);
    return published;
}

std::shared_ptr<const Appearance> current_appearance() { return cell().load(); }

} // namespace tarvex_ui::looks
