#pragma once

#include "blocks/block_look.hpp"
#include "element/color.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"

namespace tarvex_ui::looks {
struct MainWindowLook;
}

namespace tarvex_ui::components::connect_dialog {

namespace element = tarvex_toolkit::element;

/// The looks the dialog's views use, from the main window's look it is shown in.
struct ConnectStyles {
    element::Color muted_text{};
    element::Color error_text{};
    element::Shared<element::ButtonStyle> primary{};
    element::Shared<element::ButtonStyle> secondary{};
    /// Borderless, a faint wash only while hovered.
    element::Shared<element::ButtonStyle> subtle{};
    /// A faint wash with a thin white border.
    element::Shared<element::ButtonStyle> outline{};
    element::Shared<element::ButtonStyle> list_row{};
    element::Shared<element::ButtonStyle> list_row_selected{};
    element::Shared<element::ContainerStyle> plain{};
    /// Framed cards and notices.
    element::Shared<element::ContainerStyle> card{};
    element::Shared<element::TextInputStyle> text_input{};
    element::Shared<element::TextInputStyle> text_editor{};
    element::Shared<element::ScrollableStyle> scrollable{};
    /// The shared blocks' look (a form's field errors).
    blocks::BlockLook blocks{};
};

/// The styles of the dialog in a main window drawn with `look`; cheap, the styles are shared.
[[nodiscard]] ConnectStyles connect_styles(const looks::MainWindowLook& look);

} // namespace tarvex_ui::components::connect_dialog
