#pragma once

#include "element/element.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"

#include <string>

/// What the settings window's pages draw with: one theme and its named styles, built once.
namespace tarvex_ui::windows::settings {

[[nodiscard]] const tarvex_theme::look::Theme& settings_theme();
[[nodiscard]] const tarvex_theme::styles::StyleSet& settings_styles();

/// `text` at `size` points.
[[nodiscard]] inline tarvex_toolkit::element::Text sized_text(std::string text, double size) {
    return tarvex_toolkit::element::text(std::move(text)).size(size);
}

/// A button found by `id` whose label is `label` at `size` points, padded `vertical` above
/// and below and `horizontal` at the sides, that sends `press`.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Button<M>
labelled_button(std::string label, double size, double vertical, double horizontal,
                const tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle>& style,
                std::string id, M press) {
    namespace element = tarvex_toolkit::element;
    return element::button<M>(sized_text(std::move(label), size))
        .id(std::move(id))
        .padding(element::Padding::axes(vertical, horizontal))
        .style(style)
        .on_press(std::move(press));
}

} // namespace tarvex_ui::windows::settings
