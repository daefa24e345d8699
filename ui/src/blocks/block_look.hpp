#pragma once

#include "element/shared.hpp"
#include "element/style.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"

#include <array>

namespace tarvex_ui::blocks {

namespace element = tarvex_toolkit::element;

/// What the blocks of a window are drawn with: its theme, the theme's named styles and the
/// few styles of the blocks themselves. Built once per window (styles are shared, not copied,
/// by every rebuild of the view).
struct BlockLook {
    tarvex_theme::look::Theme theme;
    tarvex_theme::styles::StyleSet styles;
    element::Color text;
    /// The text colour at 55 % and at 38 % of its alpha.
    element::Color muted;
    element::Color faint;
    /// A status dot of each kind, in `StatusKind` order.
    std::array<element::Shared<element::ContainerStyle>, 4> dots;
    element::Shared<element::ContainerStyle> switch_on;
    element::Shared<element::ContainerStyle> switch_on_locked;
    element::Shared<element::ContainerStyle> switch_off;
    element::Shared<element::ContainerStyle> switch_knob;
    /// A small bordered pill over a faint wash (captions, behaviour chips).
    element::Shared<element::ContainerStyle> pill;
    /// A card over a faint wash, for panes inside a page (the pattern test, confirmations).
    element::Shared<element::ContainerStyle> tinted_card;
    /// Cards on the surface colour; menus are the same with rounder corners.
    element::Shared<element::ContainerStyle> card;
    element::Shared<element::ContainerStyle> menu;
    element::Shared<element::ContainerStyle> error_banner;
    /// The round badge an empty state's icon stands in.
    element::Shared<element::ContainerStyle> badge;
};

[[nodiscard]] BlockLook make_block_look(const tarvex_theme::look::Theme& theme);

} // namespace tarvex_ui::blocks
