#pragma once

#include "element/shared.hpp"
#include "element/style.hpp"
#include "markdown/look.hpp"
#include "styles/button_styles.hpp"

namespace tarvex_theme::styles {

namespace element = tarvex_toolkit::element;

/// Every named style of one theme, built once and shared by the elements that use them, so a
/// view rebuilt every frame neither recomputes nor copies them. Build one per window theme;
/// it does not follow later changes of the theme it came from.
struct StyleSet {
    element::Shared<element::ButtonStyle> primary{};
    element::Shared<element::ButtonStyle> secondary{};
    element::Shared<element::ButtonStyle> subtle{};
    element::Shared<element::ButtonStyle> link{};
    element::Shared<element::ButtonStyle> selected{};
    element::Shared<element::ButtonStyle> toolbar{};
    element::Shared<element::ButtonStyle> tab{};
    element::Shared<element::ButtonStyle> list_row{};
    element::Shared<element::ButtonStyle> list_row_selected{};
    element::Shared<element::ButtonStyle> toolbar_active{};
    element::Shared<element::ContainerStyle> transparent{};
    element::Shared<element::ContainerStyle> panel{};
    element::Shared<element::ContainerStyle> floating_panel{};
    /// Dims a window behind an overlay that closes when pressed.
    element::Shared<element::ContainerStyle> backdrop{};
    element::Shared<element::ContainerStyle> header{};
    element::Shared<element::ContainerStyle> code_block{};
    element::Shared<element::TextInputStyle> text_input{};
    element::Shared<element::TextInputStyle> text_editor{};
    element::Shared<element::CheckboxStyle> checkbox{};
    element::Shared<element::CheckboxStyle> radio{};
    element::Shared<element::SliderStyle> slider{};
    element::Shared<element::PickListStyle> pick_list{};
    element::Shared<element::ScrollableStyle> scrollable{};
    element::Shared<tarvex_toolkit::markdown::Style> markdown{};
    element::RuleStyle rule{};
    element::ProgressBarStyle progress_bar{};
    element::PaneGridStyle pane_grid{};

    /// The button style `variant` names.
    [[nodiscard]] const element::Shared<element::ButtonStyle>& button(ButtonVariant variant) const;
};

[[nodiscard]] StyleSet make_style_set(const look::Theme& theme);

} // namespace tarvex_theme::styles
