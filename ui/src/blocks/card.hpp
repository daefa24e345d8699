#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "look/metrics.hpp"

namespace tarvex_ui::blocks {

/// What a card is drawn on: the surface colour, or a faint wash for a pane that sits inside a
/// page's other content (the pattern test, a confirmation).
enum class CardTone { Surface, Tinted };

/// A bordered panel holding `content`, as wide as its column, with a pane's padding.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> card(const BlockLook& look,
                                                       tarvex_toolkit::element::Element<M> content,
                                                       CardTone tone = CardTone::Surface) {
    namespace element = tarvex_toolkit::element;
    return element::container<M>(std::move(content))
        .width(element::fill)
        .padding(tarvex_theme::look::kPanePadding)
        .style(tone == CardTone::Tinted ? look.tinted_card : look.card);
}

} // namespace tarvex_ui::blocks
