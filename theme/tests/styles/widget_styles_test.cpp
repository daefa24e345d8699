/*
 * Checks how the style functions turn a theme into widget looks: which theme colour a state takes,
 * how it is faded or lightened, and which sizes are fixed. Styles are built from a theme, then
 * their fields or the result of look() are compared with that theme's own fields, so most
 * expectations follow a change of palette. The slider's accent and the error text are compared
 * with literal colours and hold only for the palettes used here.
 */
#include "styles/widget_styles.hpp"

#include "color_hex.hpp"
#include "look/theme.hpp"
#include "palette/theme_palette.hpp"

#include <gtest/gtest.h>

namespace tarvex_theme::styles {
namespace {

using element::Color;
using tarvex_theme::testing::rgb_hex;

TEST(TextInputStyle, FocusTakesTheAccentBorderWhetherHoveredOrNot) {
    const look::Theme theme = look::theme_default();
    const element::TextInputStyle style = text_input_style(theme);
    // Hovering has no look of its own: it must resolve to the active one, border included.
    EXPECT_EQ(style.look(element::InputStatus::Hovered), style.active);
    EXPECT_EQ(style.active.border.color, theme.border);
    EXPECT_EQ(style.active.border.radius, element::Radius::all(2));
    EXPECT_EQ(style.active.value, theme.text);
    EXPECT_EQ(style.active.placeholder, theme.text.scale_alpha(0.4));
    EXPECT_EQ(style.active.selection, theme.accent);

    // Starting from a copy of the active look and changing one field lets the whole comparison
    // prove that focus alters the border colour and nothing else.
    element::TextInputLook focused = style.active;
    focused.border.color = theme.accent;
    EXPECT_EQ(style.focused, focused);

    const element::TextInputLook& disabled = style.disabled;
    EXPECT_EQ(disabled.background, element::Background(theme.disabled_background));
    EXPECT_EQ(disabled.value, theme.text.scale_alpha(0.4));
    // Disabling fades the value and swaps the background, but the border stays that of the active
    // look.
    EXPECT_EQ(disabled.border, style.active.border);
}

TEST(SliderStyle, AccentLightensWhenHoveredAndDragged) {
    const look::Theme theme = look::theme_default(); // accent #371782
    const element::SliderStyle style = slider_style(theme);
    struct Case {
        element::SliderStatus status;
        double amount;
    };
    // The amount is the share of the way from the accent to white: 0 leaves the accent as it is, 1
    // would give white.
    constexpr Case kCases[] = {{element::SliderStatus::Idle, 0},
                               {element::SliderStatus::Hovered, 0.15},
                               {element::SliderStatus::Dragged, 0.3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.amount);
        const element::SliderLook& look = style.look(c.status);
        // Worked for red: 0x37 is 55, so hovering gives 55 + 200 * 0.15 = 85, or 0.333 of 255, and
        // dragging gives 115, or 0.451. The tolerance leaves room for rounding.
        EXPECT_NEAR(look.handle_color.r, (0x37 + (255 - 0x37) * c.amount) / 255, 1e-6);
        EXPECT_NEAR(look.handle_color.g, (0x17 + (255 - 0x17) * c.amount) / 255, 1e-6);
        EXPECT_NEAR(look.handle_color.b, (0x82 + (255 - 0x82) * c.amount) / 255, 1e-6);
        // Lightening moves only the colour channels; the handle stays opaque.
        EXPECT_EQ(look.handle_color.a, 1.0f);
        // The filled part of the rail changes together with the handle, while the unfilled part
        // keeps the border colour in all three states.
        EXPECT_EQ(look.rail_filled, look.handle_color);
        EXPECT_EQ(look.rail_unfilled, theme.border);
        EXPECT_EQ(look.handle_radius, 6.0f);
        EXPECT_EQ(look.rail_width, 4.0f);
    }
}

TEST(CheckboxStyle, BoxFollowsTheCheckAndBorderTheHover) {
    const look::Theme theme = look::theme_default();
    const element::CheckboxStyle style = checkbox_style(theme);
    using element::ToggleStatus;
    // The check alone picks the background here, and the hover of an unchecked box shows only in
    // its border.
    EXPECT_EQ(style.look(true, ToggleStatus::Idle).background, element::Background(theme.accent));
    EXPECT_EQ(style.look(false, ToggleStatus::Idle).background, element::Background(theme.surface));
    EXPECT_EQ(style.look(false, ToggleStatus::Idle).border.color, theme.border);
    EXPECT_EQ(style.look(false, ToggleStatus::Hovered).border.color, theme.accent);
    // Disabling a checked box changes nothing in its look, so there is no dimming to expect from
    // this style.
    EXPECT_EQ(style.look(true, ToggleStatus::Disabled), style.look(true, ToggleStatus::Idle));
    EXPECT_EQ(style.look(true, ToggleStatus::Idle).icon_color, theme.text);

    const element::CheckboxStyle radio = radio_style(theme);
    // A radio button previews the choice: hovered but not chosen, it has the whole look of a
    // chosen idle one.
    EXPECT_EQ(radio.look(false, ToggleStatus::Hovered), radio.look(true, ToggleStatus::Idle));
    EXPECT_EQ(radio.look(true, ToggleStatus::Idle).icon_color, theme.accent);
    EXPECT_FALSE(radio.look(true, ToggleStatus::Idle).text_color.has_value());
}

TEST(PickListStyle, BorderTakesTheAccentWhenHoveredOrOpen) {
    const look::Theme theme = look::theme_default();
    const element::PickListStyle style = pick_list_style(theme);
    EXPECT_EQ(style.idle.border.color, theme.border);
    EXPECT_EQ(style.hovered.border.color, theme.accent);
    // An open list keeps the accent border even when the pointer is not over it.
    EXPECT_EQ(style.open.border.color, theme.accent);
    EXPECT_EQ(style.idle.background, element::Background(theme.surface));
    EXPECT_EQ(style.menu.selected_background, element::Background(theme.accent));
    EXPECT_EQ(style.menu.border.radius, element::Radius{});
}

TEST(WidgetStyles, SurfacesAndLinesUseTheirThemeRoles) {
    const look::Theme theme = look::theme_default();
    const element::ContainerStyle code = container_code_block(theme);
    EXPECT_EQ(code.background, element::Background(theme.surface));
    EXPECT_EQ(code.border.color, theme.border);
    EXPECT_EQ(code.border.radius, element::Radius::all(4));
    EXPECT_FALSE(code.text_color.has_value());
    // Compared as a whole, so a change to the code block container must reach markdown as well.
    EXPECT_EQ(markdown_style(theme).code_block, code);
    EXPECT_EQ(markdown_style(theme).table_separator, theme.border);

    const element::ContainerStyle plain = container_transparent();
    // No background means an empty optional here, not a colour with zero alpha.
    EXPECT_FALSE(plain.background.has_value());
    EXPECT_TRUE(plain.snap);

    EXPECT_EQ(rule_style(theme).color, theme.divider);
    EXPECT_EQ(scrollable_style(theme).look(element::ScrollbarStatus::Dragged).scroller,
              theme.accent);
    EXPECT_FALSE(scrollable_style(theme).idle.rail.has_value());

    const element::PaneGridStyle grid = pane_grid_style(theme);
    // The drop region is a faded accent, while the split line takes the accent at full strength.
    EXPECT_EQ(grid.hovered_region, element::Background(theme.accent.scale_alpha(0.3)));
    EXPECT_EQ(grid.hovered_region_border.width, 2.0f);
    EXPECT_EQ(grid.split_color, theme.accent);

    const element::TextInputStyle editor = text_editor_style(theme);
    // The editor shares its style type with the text input but, unlike it, shows no change on
    // focus.
    EXPECT_EQ(editor.focused, editor.active);
    EXPECT_EQ(editor.active.background, element::Background(theme.surface));
    EXPECT_EQ(editor.active.value, theme.text);

    EXPECT_EQ(progress_bar_style(theme).track, element::Background(theme.background));
    // The bar is plain white whatever the theme; only the track comes from it.
    EXPECT_EQ(progress_bar_style(theme).bar, element::Background(Color::white()));
}

TEST(WidgetStyles, PanelsAndHeadersUseTheThemesSurfaces) {
    const look::Theme theme =
        look::window_theme(look::WindowRole::Main, palette::theme_find("Gruvbox Dark"));
    const element::ContainerStyle panel = container_panel(theme);
    EXPECT_EQ(panel.background, theme.panel_background);
    EXPECT_EQ(panel.border, theme.panel_border);
    // The two panels share a background; the plain one has a default shadow and the floating one
    // takes the theme's.
    EXPECT_EQ(panel.shadow, element::Shadow{});
    EXPECT_EQ(container_floating_panel(theme).shadow, theme.panel_shadow);
    EXPECT_EQ(container_floating_panel(theme).background, panel.background);
    EXPECT_EQ(container_header(theme).background, theme.header_background);
    EXPECT_EQ(container_header(theme).border, theme.header_border);

    EXPECT_EQ(muted_text_color(theme), theme.text.scale_alpha(0.4));
    // Tied to the palette named at the top of the test: another name there needs another value
    // here.
    EXPECT_EQ(rgb_hex(error_text_color(theme)), 0xcc241du); // the palette's ansi1
}

} // namespace
} // namespace tarvex_theme::styles
