#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "icons/icon_font.hpp"
#include "look/metrics.hpp"
#include "windows/automations/folder_tree/folder_tree.hpp"
#include "windows/automations/message.hpp"

#include <string>

// Small pieces every view of the automations window draws with.

namespace tarvex_ui::windows::automations {

namespace element = tarvex_toolkit::element;
using Element = element::Element<Message>;

/// One glyph of the icon font.
[[nodiscard]] inline element::Text icon(char32_t glyph, double size) {
    return element::text(tarvex_theme::icons::icon_text(glyph))
        .font(element::Font::with_family(std::string(tarvex_theme::icons::kIconFontFamily)))
        .size(size);
}

/// Body text in a tone.
[[nodiscard]] inline element::Text body_text(std::string text, element::Color color,
                                             double size = tarvex_theme::look::kBodyTextSize) {
    return element::text(std::move(text)).size(size).color(color);
}

/// The accent lifted 45 % of the way to white, alpha kept: bullets, names and marks that
/// should stand out from body text without the accent's weight.
[[nodiscard]] inline element::Color accent_light(const blocks::BlockLook& look) {
    constexpr double kToWhite = 0.45;
    return look.theme.accent.lighten(kToWhite);
}

/// A text button of the page's action rows: label size 13, padding 5 by 10.
[[nodiscard]] inline element::Button<Message>
action_button(std::string label, std::string id, Message press,
              element::Shared<element::ButtonStyle> style) {
    constexpr double kPadY = 5;
    constexpr double kPadX = 10;
    return element::button<Message>(
               element::text(std::move(label)).size(tarvex_theme::look::kBodyTextSize))
        .id(std::move(id))
        .padding(element::Padding::axes(kPadY, kPadX))
        .style(std::move(style))
        .on_press(std::move(press));
}

/// The glyph each kind of sidebar entry is drawn with.
inline constexpr char32_t kAliasGlyph = tarvex_theme::icons::kAt;
inline constexpr char32_t kTriggerGlyph = tarvex_theme::icons::kLightning;
inline constexpr char32_t kHotkeyGlyph = tarvex_theme::icons::kDpad;
inline constexpr char32_t kFolderGlyph = tarvex_theme::icons::kFolderPlus;
inline constexpr char32_t kModuleGlyph = tarvex_theme::icons::kFonts;
inline constexpr char32_t kPackageGlyph = tarvex_theme::icons::kBoundingBox;
inline constexpr char32_t kInstalledGlyph = tarvex_theme::icons::kCloudCheck;

[[nodiscard]] inline constexpr char32_t kind_glyph(folder_tree::ItemKind kind) {
    switch (kind) {
    case folder_tree::ItemKind::Alias:
        return kAliasGlyph;
    case folder_tree::ItemKind::Hotkey:
        return kHotkeyGlyph;
    case folder_tree::ItemKind::Trigger:
        return kTriggerGlyph;
    }
    return kAliasGlyph;
}

} // namespace tarvex_ui::windows::automations
