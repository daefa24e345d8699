#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "look/metrics.hpp"
#include "text/unicode_case.hpp"

#include <string>
#include <string_view>

namespace tarvex_ui::blocks {

/// A section or group heading: the text in capitals (full Unicode upper-casing, so ß becomes
/// SS), small and faint.
[[nodiscard]] inline tarvex_toolkit::element::Text small_text(const BlockLook& look,
                                                              std::string_view text) {
    namespace element = tarvex_toolkit::element;
    return element::text(tarvex_platform::text::to_unicode_uppercase(text))
        .size(tarvex_theme::look::kSmallTextSize)
        .font(element::Font::with_family(std::string(tarvex_theme::look::kTitleFontFamily)))
        .color(look.faint);
}

/// A small muted text in a bordered pill, as wide as the text.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> caption_text(const BlockLook& look,
                                                               std::string text) {
    namespace element = tarvex_toolkit::element;
    constexpr double kPadY = 2;
    constexpr double kPadX = 8;
    return element::container<M>(element::text(std::move(text))
                                     .size(tarvex_theme::look::kSmallTextSize)
                                     .color(look.muted))
        .padding(element::Padding::axes(kPadY, kPadX))
        .style(look.pill);
}

} // namespace tarvex_ui::blocks
