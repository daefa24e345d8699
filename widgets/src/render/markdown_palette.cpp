#include "render/markdown_palette.hpp"

#include <atomic>

namespace tarvex_widgets::render {
namespace {

std::atomic<std::shared_ptr<const MarkdownPalette>>& palette_cell() {
    static std::atomic<std::shared_ptr<const MarkdownPalette>> palette(
        std::make_shared<const MarkdownPalette>());
    return palette;
}

using tarvex_toolkit::element::Color;

// `weight` of `a` and the rest of `b`, per channel, with `alpha`.
Color blend(const Color& a, double weight, const Color& b, float alpha) {
    auto channel = [&](float x, float y) {
        return static_cast<float>(weight * x + (1 - weight) * y);
    };
    Color mixed{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), alpha};
    return mixed;
}

} // namespace

MarkdownPalette markdown_palette_from(const tarvex_theme::palette::ThemePalette& palette) {
    MarkdownPalette out;
    out.text = palette.foreground;
    const Color& cyan = palette.ansi[6];
    out.link = palette.accent ? *palette.accent : blend(cyan, 0.8, palette.foreground, cyan.a);
    out.link_chip = out.link;
    out.link_chip.a = 0.14F;
    out.code_background =
        blend(Color::rgba(22 / 255.0, 22 / 255.0, 24 / 255.0, 1), 0.9, palette.background, 1);
    const double grey = 212 / 255.0;
    out.code_text = blend(Color::rgba(grey, grey, grey, 1), 0.88, palette.foreground, 1);
    return out;
}

std::shared_ptr<const MarkdownPalette> current_markdown_palette() { return palette_cell().load(); }

void publish_markdown_palette(MarkdownPalette palette) {
    palette_cell().store(std::make_shared<const MarkdownPalette>(palette));
}

} // namespace tarvex_widgets::render
