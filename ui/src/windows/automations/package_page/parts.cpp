/*
 * Builds the small widgets the package pages share: a figure over its caption, a row of rating
 * stars, and two kinds of tab button. The functions keep no state. Each takes the look it draws
 * with, and the pressable ones also take the message, or a maker of messages, that a press sends.
 * Whether a tab is current comes in as a flag and only picks its style, so the caller alone
 * decides what is selected.
 */
#include "windows/automations/package_page/parts.hpp"

#include "text/unicode_case.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::package_page {
namespace {

namespace metrics = tarvex_theme::look;
constexpr double kFigureSize = 20;
constexpr double kCaptionSize = 10;
constexpr double kTabSize = 13;
constexpr double kFileSize = 12;

} // namespace

Element title_with_caption(const blocks::BlockLook& look, std::string title,
                           std::string_view caption) {
    return element::column<automations::Message>(
               {element::text(std::move(title))
                    .size(kFigureSize)
                    .font(element::Font{.family = std::string(metrics::kTitleFontFamily),
                                        .weight = element::FontWeight::Light}),
                body_text(tarvex_platform::text::to_unicode_uppercase(caption), look.faint,
                          kCaptionSize)})
        .spacing(2);
}

// `rated` is called five times while the row is being built, not when a star is pressed: each
// button stores the finished message. It should therefore only make a message and have no side
// effects.
Element rating_stars_input(const State& state, std::string_view id,
                           const std::function<automations::Message(std::int16_t)>& rated) {
    const blocks::BlockLook& look = state.look->blocks;
    const element::Color star = state.look->rating_star;
    auto row = element::row<automations::Message>({body_text("Rate", look.muted, 12)})
                   .spacing(6)
                   .align_y(element::Alignment::Center);
    // The loop starts at 1 because the counter is both the rating sent and the id suffix: with the
    // id "rate", the third star is "rate-3" and sends `rated(3)`.
    for (std::int16_t stars = 1; stars <= 5; ++stars) {
        row.push(element::button<automations::Message>(
                     element::text("\u2605").size(kTabSize).color(star))
                     .id(fmt::format("{}-{}", id, stars))
                     .padding(2)
                     .style(state.look->star_chip)
                     .on_press(rated(stars)));
    }
    return row;
}

Element detail_tab_button(const blocks::BlockLook& look, std::string label, bool selected,
                          automations::Message press, std::string id) {
    return element::button<automations::Message>(body_text(std::move(label), look.text, kTabSize))
        .id(std::move(id))
        .padding(element::Padding::axes(6, 12))
        .style(selected ? look.styles.selected : look.styles.tab)
        .on_press(std::move(press));
}

// Differs from `detail_tab_button` in its glyph, its monospaced label and its fill width. The
// selected and unselected styles are the same pair, so both kinds of tab mark the current one
// alike.
Element icon_tab_button(const blocks::BlockLook& look, std::string label, bool selected,
                        automations::Message press, std::string id) {
    return element::button<automations::Message>(
               element::row<automations::Message>(
                   {icon(kModuleGlyph, kFileSize).color(look.muted),
                    body_text(std::move(label), look.text, kFileSize)
                        .font(element::Font::with_family(std::string(metrics::kMonoFontFamily)))})
                   .spacing(8)
                   .align_y(element::Alignment::Center))
        .id(std::move(id))
        .width(element::fill)
        .padding(element::Padding::axes(5, 10))
        .style(selected ? look.styles.selected : look.styles.tab)
        .on_press(std::move(press));
}

} // namespace tarvex_ui::windows::automations::package_page
