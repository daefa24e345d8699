#pragma once

#include "element/element.hpp"
#include "look/metrics.hpp"

#include <string>

namespace tarvex_ui::blocks {

/// A form's line: `label` in the form's label column, then `control`, so the controls of the
/// lines above and below start at the same place.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Row<M>
form_row(std::string label, tarvex_toolkit::element::Element<M> control) {
    namespace element = tarvex_toolkit::element;
    return element::row<M>({element::text(std::move(label))
                                .width(element::Length::fixed(tarvex_theme::look::kFormLabelWidth)),
                            std::move(control)})
        .spacing(tarvex_theme::look::kControlSpacing);
}

} // namespace tarvex_ui::blocks
