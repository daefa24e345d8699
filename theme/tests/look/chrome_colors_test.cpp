/*
 * Checks the colours derived from a palette and the process-wide cell that hands them out. A
 * reader holds on to the value it fetched, and replacing the cell's content must not change that
 * value under it.
 */
#include "look/chrome_colors.hpp"

#include "color_hex.hpp"
#include "palette/theme_palette.hpp"

#include <gtest/gtest.h>

namespace tarvex_theme::look {
namespace {

using tarvex_theme::testing::rgb_hex;

// The only test that touches the process-wide cell, so its first read sees the defaults.
TEST(ChromeColors, CellStartsWithTheDefaultsAndKeepsOldValuesForTheirReaders) {
    const auto initial = chrome_colors();
    EXPECT_EQ(rgb_hex(initial->foreground), 0xccccccu);
    EXPECT_EQ(rgb_hex(initial->accent), 0x78c8e6u);
    EXPECT_EQ(rgb_hex(initial->accent_wash), 0x78c8e6u);
    EXPECT_FLOAT_EQ(initial->accent_wash.a, 0.14f);
    EXPECT_EQ(rgb_hex(initial->surface), 0x222222u);
    EXPECT_EQ(rgb_hex(initial->surface_foreground), 0xd0d0d0u);

    set_chrome_colors(chrome_colors_from_palette(palette::theme_find("Nord")));
    EXPECT_EQ(rgb_hex(chrome_colors()->accent), 0x88c0d0u);
    // `initial` was fetched before the replacement and is still held, so it must equal the
    // defaults although a fresh read already gives Nord's accent.
    EXPECT_EQ(*initial, ChromeColors{});
    // Puts the defaults back, so a repeated run in the same process starts from the state the
    // first read expects.
    set_chrome_colors(ChromeColors{});
}

TEST(ChromeColors, DerivedFromThePalette) {
    const ChromeColors nord = chrome_colors_from_palette(palette::theme_find("Nord"));
    EXPECT_EQ(rgb_hex(nord.foreground), 0xd8dee9u);
    EXPECT_EQ(rgb_hex(nord.accent), 0x88c0d0u);
    EXPECT_EQ(rgb_hex(nord.accent_wash), 0x88c0d0u);
    EXPECT_FLOAT_EQ(nord.accent_wash.a, 0.14f);

    // No accent: 80 % of #00aaaa and 20 % of #cccccc; surfaces tinted toward #0f0f0e, #cccccc.
    const ChromeColors plain = chrome_colors_from_palette(palette::default_palette());
    // Red is 0.2 × 204 = 40.8, rounded to 0x29; green and blue are 0.8 × 170 + 0.2 × 204 = 176.8,
    // rounded to 0xb1.
    EXPECT_EQ(rgb_hex(plain.accent), 0x29b1b1u);
    EXPECT_EQ(rgb_hex(plain.surface), 0x151517u);
    EXPECT_EQ(rgb_hex(plain.surface_foreground), 0xd3d3d3u);
    EXPECT_EQ(plain.surface.a, 1.0f);
}

} // namespace
} // namespace tarvex_theme::look
