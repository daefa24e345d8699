#pragma once

#include "element/element.hpp"
#include "look/metrics.hpp"

#include <string>

namespace tarvex_ui::blocks {

/// An entry of a list: `label` taking the room the row has, then `action` at the row's end.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Row<M> list_row(std::string label,
                                                       tarvex_toolkit::element::Element<M> action) {
    namespace element = tarvex_toolkit::element;
    return element::row<M>(
               {element::text(std::move(label)).width(element::fill), std::move(action)})
        .spacing(tarvex_theme::look::kControlSpacing);
}

} // namespace tarvex_ui::blocks
