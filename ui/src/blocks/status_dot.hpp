#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "look/metrics.hpp"

#include <cstddef>
#include <cstdint>

namespace tarvex_ui::blocks {

/// The kind of a status dot: healthy, failing, needing attention, switched off.
enum class StatusKind : std::uint8_t { Ok, Error, Warning, Inactive };

/// A small round dot with a darker rim in the colour of `kind`.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> status_dot(const BlockLook& look,
                                                             StatusKind kind) {
    namespace element = tarvex_toolkit::element;
    const auto side = element::Length::fixed(tarvex_theme::look::kStatusDotSize);
    return element::container<M>(element::text(""))
        .width(side)
        .height(side)
        .style(look.dots[static_cast<std::size_t>(kind)]);
}

} // namespace tarvex_ui::blocks
