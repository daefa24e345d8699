#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "icons/icon_font.hpp"
#include "look/metrics.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// The one thing a place offers while it has nothing to show.
template <typename M> struct EmptyStateAction {
    std::string id;
    std::string label;
    M press;
};

/// What a place shows while it is empty: what is missing, how to get it, and the button that
/// does it. An `icon` (a code point of the icon font) stands in a round badge above.
template <typename M> struct EmptyState {
    std::string id;
    std::optional<char32_t> icon;
    std::string title;
    std::string detail;
    std::optional<EmptyStateAction<M>> action;
};

/// An empty state, centred in the space it is given.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> empty_state(const BlockLook& look,
                                                              EmptyState<M> state) {
    namespace element = tarvex_toolkit::element;
    namespace metrics = tarvex_theme::look;
    namespace icons = tarvex_theme::icons;
    constexpr double kBadgeSide = 64;
    constexpr double kIconSize = 28;
    constexpr double kButtonPadY = 10;
    constexpr double kButtonPadX = 22;
    const auto title_font = element::Font::with_family(std::string(metrics::kTitleFontFamily));
    auto column =
        element::column<M>().spacing(metrics::kBlockSpacing).align_x(element::Alignment::Center);
    if (state.icon) {
        column.push(element::container<M>(
                        element::text(icons::icon_text(*state.icon))
                            .font(element::Font::with_family(std::string(icons::kIconFontFamily)))
                            .size(kIconSize)
                            .color(look.faint))
                        .width(element::fixed(kBadgeSide))
                        .height(element::fixed(kBadgeSide))
                        .align_x(element::Alignment::Center)
                        .align_y(element::Alignment::Center)
                        .style(look.badge));
    }
    column.push(
        element::text(std::move(state.title)).font(title_font).size(metrics::kTitleTextSize));
    column.push(element::text(std::move(state.detail)).font(title_font).color(look.faint));
    if (state.action) {
        column.push(element::button<M>(element::text(std::move(state.action->label)))
                        .id(std::move(state.action->id))
                        .padding(element::Padding::axes(kButtonPadY, kButtonPadX))
                        .style(look.styles.primary)
                        .on_press(std::move(state.action->press)));
    }
    return element::container<M>(std::move(column)).id(std::move(state.id)).center();
}

} // namespace tarvex_ui::blocks
