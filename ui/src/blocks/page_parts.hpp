#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "icons/icon_font.hpp"
#include "look/metrics.hpp"

#include <string>

// The frame and the form lines of a window's content pages.

namespace tarvex_ui::blocks {

/// A page's column capped at the readable width, at the top left of a container that fills
/// the width, with the page's margins around it.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M>
page_container(tarvex_toolkit::element::Column<M> page) {
    namespace element = tarvex_toolkit::element;
    page.max_width(tarvex_theme::look::kPageMaxWidth);
    constexpr double kTop = 26;
    constexpr double kSide = 30;
    constexpr double kBottom = 32;
    return element::container<M>(page)
        .width(element::fill)
        .padding(element::Padding::sides(kTop, kSide, kBottom, kSide))
        .align_x(element::Alignment::Start)
        .align_y(element::Alignment::Start);
}

/// A form line: `label` (which may be empty) in a fixed box at the left, `field` beside it.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M>
labeled_field_row(const BlockLook& look, std::string label,
                  tarvex_toolkit::element::Element<M> field) {
    namespace element = tarvex_toolkit::element;
    namespace metrics = tarvex_theme::look;
    constexpr double kSpacing = 12;
    auto box = element::container<M>(
                   element::text(std::move(label)).size(metrics::kBodyTextSize).color(look.muted))
                   .width(element::fixed(metrics::kFieldLabelWidth))
                   .height(element::fixed(metrics::kFieldLabelHeight))
                   .align_y(element::Alignment::Center);
    return element::row<M>({box, std::move(field)})
        .spacing(kSpacing)
        .align_y(element::Alignment::Center);
}

/// A failure shown across the page: a warning sign and the text, in the danger colour.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> error_banner(const BlockLook& look,
                                                               std::string text) {
    namespace element = tarvex_toolkit::element;
    namespace metrics = tarvex_theme::look;
    constexpr double kSpacing = 8;
    constexpr double kPadY = 8;
    constexpr double kPadX = 12;
    const element::Color danger = look.theme.danger;
    auto row =
        element::row<M>({element::text(tarvex_theme::icons::icon_text(
                                           tarvex_theme::icons::kExclamationTriangle))
                             .font(element::Font::with_family(
                                 std::string(tarvex_theme::icons::kIconFontFamily)))
                             .size(metrics::kBodyTextSize)
                             .color(danger),
                         element::text(std::move(text)).size(metrics::kBodyTextSize).color(danger)})
            .spacing(kSpacing)
            .align_y(element::Alignment::Center);
    return element::container<M>(row)
        .width(element::fill)
        .padding(element::Padding::axes(kPadY, kPadX))
        .style(look.error_banner);
}

} // namespace tarvex_ui::blocks
