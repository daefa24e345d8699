#pragma once

#include "element/style.hpp"
#include "window/style.hpp"

#include <string>

namespace tarvex_theme::palette {
struct ThemePalette;
}

namespace tarvex_theme::look {

namespace element = tarvex_toolkit::element;

/// The look of one kind of button.
struct ButtonSet {
    element::Background active{};
    element::Background hovered{};
    element::Background pressed{};
    element::Border border{};
    element::Color text{};
    bool operator==(const ButtonSet&) const = default;
};

/// What every widget of a window is drawn with. Built anew whenever a window's theme is asked
/// for, so it holds no state of its own.
struct Theme {
    std::string name{};
    ButtonSet primary_button{};
    ButtonSet secondary_button{};
    element::Background header_background{};
    element::Background panel_background{}; ///< floating panels, dialogs and cards
    element::Border header_border{};
    element::Border panel_border{};
    element::Shadow panel_shadow{};
    element::Color background{}; ///< the window's base; text inputs, progress bars
    element::Color surface{};    ///< recessed: unchecked boxes, pick lists, editors, code
    element::Color accent{};     ///< focus and selection
    element::Color border{};
    element::Color divider{};
    /// The rule between a scrolled-back terminal view and the live rows under it: clearer
    /// than `divider`, so the two views never read as one.
    element::Color scrollback_divider{};
    element::Color disabled_background{};
    element::Color input_background{}; ///< inputs styled as the command input
    element::Color input_text{};
    element::Color hover{};              ///< a faint wash laid over other surfaces
    element::Color toolbar_background{}; ///< the strip of a pane's tools
    element::Color backdrop{};           ///< dims a window behind its dialog
    element::Color text{};
    element::Color accent_text{}; ///< text and marks laid on the accent
    element::Color success{};
    element::Color danger{};
    bool operator==(const Theme&) const = default;
};

/// The fixed dark design with purple gradients, "Tarvex". The desktop's light or dark
/// preference does not change it.
[[nodiscard]] Theme theme_default();

/// Main windows follow the chosen palette; the other windows keep the default design.
enum class WindowRole { Main, Other };

/// The theme of a window in `role` while `palette` (the appearance's tweaked palette) is
/// chosen. A window id that names no window at all is `WindowRole::Other`.
[[nodiscard]] Theme window_theme(WindowRole role, const palette::ThemePalette& palette);

/// The contrast text needs to read on its surface.
inline constexpr double kReadableContrast = 4.5;

/// `preferred` when it reads on `surface`, else black or white, whichever reads better there.
[[nodiscard]] element::Color readable_on(element::Color surface, element::Color preferred);

/// What a window paints under its content: the theme's background and base text colour.
[[nodiscard]] tarvex_toolkit::window::WindowStyle window_style(const Theme& theme);

} // namespace tarvex_theme::look
