#pragma once

#include "element/element.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::blocks {

/// A button showing `label`, found by `id`, that sends `press`; without one it is drawn
/// disabled.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Button<M> text_button(std::string label, std::string id,
                                                             std::optional<M> press) {
    namespace element = tarvex_toolkit::element;
    return element::button<M>(element::text(std::move(label)))
        .id(std::move(id))
        .on_press_maybe(std::move(press));
}

/// A button found by `id` whose label is `label` at `size` points, padded `vertical` above
/// and below and `horizontal` at the sides, drawn in `style`, that sends `press`.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Button<M>
text_button(std::string label, double size, double vertical, double horizontal,
            const tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle>& style,
            std::string id, M press) {
    namespace element = tarvex_toolkit::element;
    return element::button<M>(element::text(std::move(label)).size(size))
        .id(std::move(id))
        .padding(element::Padding::axes(vertical, horizontal))
        .style(style)
        .on_press(std::move(press));
}

} // namespace tarvex_ui::blocks
