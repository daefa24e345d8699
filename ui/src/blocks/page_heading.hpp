#pragma once

#include "blocks/block_look.hpp"
#include "blocks/status_dot.hpp"
#include "element/element.hpp"
#include "look/metrics.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// What a content page opens with: a large title, a dot before it, an element at the end of
/// the title line, one caption line with an element at its end.
template <typename M> struct PageHeading {
    std::optional<StatusKind> status;
    std::string title;
    std::optional<std::string> caption;
    std::optional<tarvex_toolkit::element::Element<M>> trailing;
    std::optional<tarvex_toolkit::element::Element<M>> action;
};

/// The heading block, then a rule 12 below it that parts it from the page's body.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> page_heading(const BlockLook& look,
                                                               PageHeading<M> heading) {
    namespace element = tarvex_toolkit::element;
    namespace metrics = tarvex_theme::look;
    constexpr double kOuterSpacing = 12;
    constexpr double kHeadSpacing = 4;
    constexpr double kLineSpacing = 10;
    auto title_line = element::row<M>().spacing(kLineSpacing).align_y(element::Alignment::Center);
    if (heading.status) title_line.push(status_dot<M>(look, *heading.status));
    title_line.push(element::text(std::move(heading.title))
                        .size(metrics::kPageTitleTextSize)
                        .font(element::Font{.family = std::string(metrics::kTitleFontFamily),
                                            .weight = element::FontWeight::Light}));
    title_line.push(element::horizontal_space());
    if (heading.trailing) title_line.push(std::move(*heading.trailing));
    auto head = element::column<M>({title_line}).spacing(kHeadSpacing);
    std::optional<element::Element<M>> caption;
    if (heading.caption) {
        caption = element::text(std::move(*heading.caption))
                      .size(metrics::kBodyTextSize)
                      .color(look.muted);
    }
    if (heading.action) {
        auto line = element::row<M>().spacing(kLineSpacing).align_y(element::Alignment::Center);
        if (caption) line.push(std::move(*caption));
        line.push(element::horizontal_space());
        line.push(std::move(*heading.action));
        head.push(line);
    } else if (caption) {
        head.push(std::move(*caption));
    }
    return element::column<M>({head, element::horizontal_rule(1).style(look.styles.rule)})
        .spacing(kOuterSpacing);
}

} // namespace tarvex_ui::blocks
