#pragma once

#include "element/style.hpp"

#include <string_view>

namespace tarvex_theme::look {
struct Theme;
}

namespace tarvex_theme::styles {

/// The named button looks. Views use `Selected` for the chosen entry of a tab row or toolbar
/// toggle group, `Toolbar` for the other toggles and `Tab` for the other tabs. `ListRow` and
/// `ListRowSelected` are the rows of a list that pressing opens; `ToolbarActive` is a toolbar
/// button whose page is on show.
enum class ButtonVariant {
    Primary,
    Secondary,
    Subtle,
    Link,
    Selected,
    Toolbar,
    Tab,
    ListRow,
    ListRowSelected,
    ToolbarActive
};

/// The look of a `variant` button in every status under `theme`. `Primary` is also the
/// style of a button that names none.
[[nodiscard]] tarvex_toolkit::element::ButtonStyle button_style(const look::Theme& theme,
                                                                ButtonVariant variant);

/// The variant a script's button asks for by name ("primary", "secondary", "subtle",
/// "link"); a missing (empty) or unknown name gives `Subtle`.
[[nodiscard]] ButtonVariant script_button_variant(std::string_view name);

} // namespace tarvex_theme::styles
