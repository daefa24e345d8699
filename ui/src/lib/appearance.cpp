/*
 * Keeps one process-wide `Appearance` snapshot behind an atomic shared pointer. Publishing swaps
 * in a new object and leaves the old one unedited, so a reader holding an earlier snapshot still
 * sees a matching theme, tweaks and font.
 */
#include "lib/appearance.hpp"

#include <atomic>

namespace tarvex_ui::lib {
namespace {

std::atomic<std::shared_ptr<const Appearance>>& cell() {
    // Built on the first call with the defaults, so a load before any publish is not null.
    static std::atomic<std::shared_ptr<const Appearance>> published(
        std::make_shared<const Appearance>());
    return published;
}

} // namespace

Appearance appearance_of(const tarvex_core::models::Settings& settings) {
    Appearance appearance{.theme = settings.theme,
                          .tweaks = {},
                          .terminal_font_family = settings.terminal_font_family,
                          .terminal_font_size = settings.terminal_font_size};
    // Tweaks are stored by theme name; a theme without an entry keeps the empty ones.
    if (auto tweaks = settings.theme_tweaks.find(settings.theme);
        tweaks != settings.theme_tweaks.end()) {
        appearance.tweaks = tweaks->second;
    }
    return appearance;
}

void publish_appearance_prefs(const tarvex_core::models::Settings& settings) {
    Appearance wanted = appearance_of(settings);
    if (*cell().load() == wanted) return;
    cell().store(std::make_shared<const Appearance>(std::move(wanted)));
}

std::shared_ptr<const Appearance> current_appearance() { return cell().load(); }

} // namespace tarvex_ui::lib
