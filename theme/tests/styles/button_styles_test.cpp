/*
 * Checks how a button variant and a theme become a separate look for each status. Wash variants
 * lay white at varying opacity behind cream text, and their cases are listed in one table. Solid
 * variants take their backgrounds from the theme, and when disabled they show the active look
 * faded to 40 %. A last test covers the names by which scripts choose a variant.
 */
#include "styles/button_styles.hpp"

#include "color_hex.hpp"
#include "look/theme.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tarvex_theme::styles {
namespace {

namespace element = tarvex_toolkit::element;
using element::ButtonStatus;
using element::Color;
using tarvex_theme::testing::rgb_hex;

// The default theme's button text colour; the tests below expect it with only its opacity changed.
const Color kCream = Color::from_hex(0xfffaef);

TEST(ButtonStyle, WashStylesByStatus) {
    struct Case {
        ButtonVariant variant;
        ButtonStatus status;
        std::optional<double> white_alpha; ///< absent: no background
        double text_alpha;
        element::Border border;
    };
    const element::Border none{};
    const element::Border outline{
        .color = Color::white().scale_alpha(0.12), .width = 1, .radius = element::Radius::all(4)};
    // No visible line, but the radius still differs from `none`, and borders are compared as a
    // whole.
    const element::Border rounded{.width = 0, .radius = element::Radius::all(4)};
    // Opacity does not simply rise with interaction: a subtle button goes from 0.06 to 0.12 under
    // the pointer but drops to 0.04 while pressed. A link has a wash only when hovered. Selected
    // has no pressed row and Tab no disabled row, so this table does not pin those looks.
    const Case kCases[] = {
        {ButtonVariant::Subtle, ButtonStatus::Active, 0.06, 0.85, outline},
        {ButtonVariant::Subtle, ButtonStatus::Hovered, 0.12, 1, outline},
        {ButtonVariant::Subtle, ButtonStatus::Pressed, 0.04, 1, outline},
        {ButtonVariant::Subtle, ButtonStatus::Disabled, 0.03, 0.3, outline},
        {ButtonVariant::Link, ButtonStatus::Active, std::nullopt, 1, none},
        {ButtonVariant::Link, ButtonStatus::Hovered, 0.075, 0.8, none},
        {ButtonVariant::Link, ButtonStatus::Pressed, std::nullopt, 0.6, none},
        {ButtonVariant::Link, ButtonStatus::Disabled, std::nullopt, 0.2, none},
        {ButtonVariant::Selected, ButtonStatus::Active, 0.15, 1, none},
        {ButtonVariant::Selected, ButtonStatus::Hovered, 0.20, 1, none},
        {ButtonVariant::Selected, ButtonStatus::Disabled, 0.15, 1, none},
        {ButtonVariant::Toolbar, ButtonStatus::Active, std::nullopt, 0.65, rounded},
        {ButtonVariant::Toolbar, ButtonStatus::Hovered, 0.06, 0.95, rounded},
        {ButtonVariant::Toolbar, ButtonStatus::Pressed, 0.04, 0.8, rounded},
        {ButtonVariant::Toolbar, ButtonStatus::Disabled, std::nullopt, 0.25, rounded},
        {ButtonVariant::Tab, ButtonStatus::Active, std::nullopt, 1, none},
        {ButtonVariant::Tab, ButtonStatus::Hovered, 0.10, 1, none},
        {ButtonVariant::Tab, ButtonStatus::Pressed, std::nullopt, 1, none},
    };
    const look::Theme theme = look::theme_default();
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "variant " << static_cast<int>(c.variant) << " status "
                                          << static_cast<int>(c.status));
        const element::ButtonStyle style = button_style(theme, c.variant);
        const element::ButtonLook& look = style.look(c.status);
        // Having no background is distinct from having a fully transparent one, so an absent alpha
        // demands an empty optional rather than an opacity of zero.
        if (c.white_alpha) {
            ASSERT_TRUE(look.background.has_value());
            const Color& wash = std::get<Color>(*look.background);
            EXPECT_EQ(rgb_hex(wash), 0xffffffu);
            // The table holds doubles while the colour stores a float. Narrowing the expected
            // value first gives both sides the same rounding.
            EXPECT_FLOAT_EQ(wash.a, static_cast<float>(*c.white_alpha));
        } else {
            EXPECT_FALSE(look.background.has_value());
        }
        // `rgb_hex` ignores opacity, so this line establishes the cream colour and the next one
        // how far it is faded.
        EXPECT_EQ(rgb_hex(look.text_color), 0xfffaefu);
        EXPECT_FLOAT_EQ(look.text_color.a, static_cast<float>(c.text_alpha));
        EXPECT_EQ(look.border, c.border);
        EXPECT_EQ(look.shadow, element::Shadow{});
    }
}

TEST(ButtonStyle, SolidStylesFadeTheirActiveLookWhenDisabled) {
    const look::Theme theme = look::theme_default();
    const element::ButtonStyle primary = button_style(theme, ButtonVariant::Primary);
    // Hovered and pressed backgrounds are the theme's own, passed on unchanged; only the disabled
    // look is computed.
    EXPECT_EQ(primary.hovered.background, theme.primary_button.hovered);
    EXPECT_EQ(primary.pressed.background, theme.primary_button.pressed);

    const element::ButtonLook& disabled = primary.disabled;
    const auto& gradient = std::get<element::LinearGradient>(*disabled.background);
    ASSERT_EQ(gradient.stops.size(), 2u);
    EXPECT_EQ(rgb_hex(gradient.stops[0].color), 0x371782u);
    EXPECT_EQ(rgb_hex(gradient.stops[1].color), 0x3f2874u);
    // The fade has to reach each stop, because a gradient has no opacity of its own. The stops
    // start opaque, so 1 × 0.4 leaves 0.4, and their colours stay the same.
    for (const element::GradientStop& stop : gradient.stops) {
        EXPECT_FLOAT_EQ(stop.color.a, 0.4f);
    }
    EXPECT_EQ(disabled.text_color, kCream.scale_alpha(0.4));
    EXPECT_EQ(rgb_hex(disabled.border.color), 0x4e3783u);
    EXPECT_FLOAT_EQ(disabled.border.color.a, 0.4f);
    // Fading touches colours only; the border keeps its width and radius, so a button does not
    // change shape when it is disabled.
    EXPECT_EQ(disabled.border.width, 1.0f);
    EXPECT_EQ(disabled.border.radius, element::Radius::all(5));

    // The secondary button has plain colours instead of a gradient, so here the same 40 % fade is
    // checked on a single colour.
    const element::ButtonStyle secondary = button_style(theme, ButtonVariant::Secondary);
    EXPECT_EQ(secondary.hovered.background, element::Background(Color::black()));
    EXPECT_EQ(secondary.disabled.background,
              element::Background(Color::from_hex(0x444444).scale_alpha(0.4)));
    EXPECT_EQ(rgb_hex(secondary.active.border.color), 0x838383u);
}

TEST(ButtonStyle, ScriptVariantsDefaultToSubtle) {
    struct Case {
        std::string_view name;
        ButtonVariant variant;
    };
    // Matching is case-sensitive, so "Primary" falls back to Subtle, as does an empty name. "tab"
    // does too, even though a Tab variant exists: scripts cannot select it by that name.
    constexpr Case kCases[] = {
        {"primary", ButtonVariant::Primary}, {"secondary", ButtonVariant::Secondary},
        {"subtle", ButtonVariant::Subtle},   {"link", ButtonVariant::Link},
        {"", ButtonVariant::Subtle},         {"Primary", ButtonVariant::Subtle},
        {"tab", ButtonVariant::Subtle},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_button_variant(c.name), c.variant);
    }
}

} // namespace
} // namespace tarvex_theme::styles
