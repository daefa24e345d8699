#pragma once

#include "styles/style_set.hpp"

#include <memory>

namespace tarvex_widgets::render {

/// The styles script widgets draw with: the theme's, published by the GUI whenever its look
/// changes; the default theme's until then. Read lock-free on the GUI thread at every render.
[[nodiscard]] std::shared_ptr<const tarvex_theme::styles::StyleSet> current_widget_styles();

void publish_widget_styles(tarvex_theme::styles::StyleSet styles);

} // namespace tarvex_widgets::render
