#pragma once

#include "date_time/utc_time.hpp"
#include "element/element.hpp"
#include "look/theme.hpp"
#include "looks/settings_look.hpp"
#include "styles/style_set.hpp"

#include <string>
#include <vector>

/// Small pieces the settings window's pages draw with.
namespace tarvex_ui::windows::settings {

using looks::SettingsLook;

/// `text` at `size` points.
[[nodiscard]] inline tarvex_toolkit::element::Text sized_text(std::string text, double size) {
    return tarvex_toolkit::element::text(std::move(text)).size(size);
}

/// `time`'s UTC day as "%Y-%m-%d", or with `with_time` "%Y-%m-%d %H:%M".
[[nodiscard]] std::string day_of(const tarvex_platform::date_time::UtcTime& time,
                                 bool with_time = false);

/// A list row: its texts, a filler, then its buttons at the right edge.
template <typename M>
[[nodiscard]] tarvex_toolkit::element::Row<M>
filled_row(std::vector<tarvex_toolkit::element::Element<M>> texts,
           std::vector<tarvex_toolkit::element::Element<M>> buttons, double spacing) {
    namespace element = tarvex_toolkit::element;
    texts.push_back(element::horizontal_space());
    for (auto& button : buttons)
        texts.push_back(std::move(button));
    return element::row<M>(std::move(texts)).spacing(spacing).align_y(element::Alignment::Center);
}

} // namespace tarvex_ui::windows::settings
