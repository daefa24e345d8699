#pragma once

#include "element/element.hpp"

#include <string>

namespace tarvex_ui::blocks {

/// A dialog over the whole window: `card` centred on a `backdrop` (none leaves the window
/// undimmed). Presses on the card stay with the card; a press anywhere else sends `outside`,
/// which closes the dialog. Nothing reaches the window below, neither other buttons nor
/// the wheel.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Element<M> dialog_frame(
    std::string id, tarvex_toolkit::element::Element<M> card, M outside,
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> backdrop = {}) {
    namespace element = tarvex_toolkit::element;
    auto centred = element::container<M>(element::opaque<M>(std::move(card)))
                       .center()
                       .style(std::move(backdrop));
    return element::opaque<M>(
        element::mouse_area<M>(std::move(centred)).id(std::move(id)).on_press(std::move(outside)));
}

} // namespace tarvex_ui::blocks
