#pragma once

#include "element/color.hpp"
#include "element/element.hpp"

#include <memory>
#include <string>

// The window chrome's own pictures: 16 by 16 unit drawings in one colour, which the place of
// use sets by tinting.
namespace tarvex_ui::widgets::icons {

enum class Icon { Menu, Minimize, Maximize, Restore, Close, Eye, EyeSlash };

/// The SVG text of `icon`, built on its first use and then shared by every window and view
/// for the rest of the process. Safe to call from several threads at once.
[[nodiscard]] const std::shared_ptr<const std::string>& icon_svg(Icon icon);

/// `icon` as a `size` by `size` picture drawn in `color`.
[[nodiscard]] tarvex_toolkit::element::VectorImage icon_image(Icon icon, double size,
                                                              tarvex_toolkit::element::Color color);

} // namespace tarvex_ui::widgets::icons
