/*
 * Checks that a style set built from a theme holds the same values as the free style functions
 * return for that theme.
 */
#include "styles/style_set.hpp"

#include "look/theme.hpp"
#include "palette/theme_palette.hpp"
#include "styles/widget_styles.hpp"

#include <gtest/gtest.h>

namespace tarvex_theme::styles {
namespace {

TEST(StyleSet, HoldsTheStylesOfItsTheme) {
    const look::Theme theme =
        look::window_theme(look::WindowRole::Main, palette::theme_find("Dracula"));
    const StyleSet set = make_style_set(theme);
    for (ButtonVariant variant :
         {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Subtle,
          ButtonVariant::Link, ButtonVariant::Selected, ButtonVariant::Toolbar,
          ButtonVariant::Tab}) {
        // Names the variant by number when an expectation in the loop fails.
        SCOPED_TRACE(static_cast<int>(variant));
        EXPECT_EQ(*set.button(variant), button_style(theme, variant));
    }
    // Dereferenced, so the styles themselves are compared and not the handles that hold them.
    EXPECT_EQ(*set.text_input, text_input_style(theme));
    EXPECT_EQ(*set.pick_list, pick_list_style(theme));
    EXPECT_EQ(set.pane_grid, pane_grid_style(theme));
    EXPECT_EQ(set.markdown->code_block, *set.code_block);
}

} // namespace
} // namespace tarvex_theme::styles
