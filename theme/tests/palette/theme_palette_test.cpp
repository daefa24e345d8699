/*
 * Guards the built-in palette table and the two lookups into it: palettes by name and colours by
 * slot name. The whole table is written out as text and reduced to one digest, so a single changed
 * colour is noticed, while selected entries are also checked in readable form. Lookups hand out
 * references and pointers to the stored objects, so the tests copy a palette before changing it.
 */
#include "palette/theme_palette.hpp"

#include "color_hex.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvex_theme::palette {
namespace {

using tarvex_theme::testing::rgb_hex;

std::string hex_text(const Color& color) { return fmt::format("#{:06x}", rgb_hex(color)); }

/// Every palette as one line: name, the 16 ANSI colours, the seven named slots, the accent
/// ("none" when absent) and whether it restyles the interface.
std::string table_text() {
    std::string text;
    for (const ThemePalette& p : builtin_palettes()) {
        text += fmt::format("{}:", p.name);
        for (const Color& color : p.ansi) {
            text += hex_text(color) + " ";
        }
        // The order of the slots is part of the digest. Reordering them, or changing a separator
        // or a word, alters the hash even when no colour has changed.
        for (const Color* color : {&p.foreground, &p.background, &p.echo, &p.warn, &p.output,
                                   &p.selection, &p.input_background}) {
            text += hex_text(*color) + " ";
        }
        text += p.accent ? hex_text(*p.accent) : "none";
        text += p.derive_interface ? " yes\n" : " no\n";
    }
    return text;
}

// 64-bit FNV-1a: each byte is XORed in before the multiplication, and the unsigned product wraps
// modulo 2^64 as the algorithm requires.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (char c : text) {
        // Names such as "Rosé Pine" contain bytes above 0x7f. Where `char` is signed these would
        // widen to negative values and flip the upper bits of the hash; the cast prevents that.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
    return hash;
}

TEST(ThemePalette, TableHoldsEveryColourOfTheTwentySevenPalettes) {
    ASSERT_EQ(builtin_palettes().size(), 27u);
    // The digest of the whole published colour table, written out as `table_text` does.
    EXPECT_EQ(fnv1a(table_text()), 0x2c232c2565416487u) << table_text();
}

TEST(ThemePalette, ColoursReadBackBySlotName) {
    struct Case {
        std::string_view palette;
        std::string_view slot;
        std::uint32_t rgb;
    };
    constexpr Case kCases[] = {
        {"Tarvex", "foreground", 0xcccccc},      {"Tarvex", "ansi7", 0xcccccc},
        {"Tarvex", "ansi15", 0xffffff},          {"Solarized Dark", "input_background", 0x00212b},
        {"Dracula", "ansi0", 0x21222c},          {"Rosé Pine", "ansi8", 0x6e6a86},
        {"Catppuccin Frappé", "echo", 0x99d1db}, {"Tokyo Night Day", "output", 0x8c6c3e},
        {"Nord", "background", 0x2e3440},        {"Nord", "ansi14", 0x8fbcbb},
        {"Monokai", "warn", 0xfd971f},           {"Matcha", "selection", 0x2eb398},
        {"Modus Operandi", "ansi8", 0xf2f2f2},   {"Tomorrow Night Bright", "ansi8", 0x404040},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(fmt::format("{} {}", c.palette, c.slot));
        const ThemePalette& palette = theme_find(c.palette);
        // An unknown name yields the default palette instead of an error, so a misspelt name in
        // the table would otherwise be compared with the wrong colours.
        ASSERT_EQ(palette.name, c.palette);
        const Color* color = color_slot(palette, c.slot);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(rgb_hex(*color), c.rgb);
        EXPECT_EQ(color->a, 1.0f);
    }
}

TEST(ThemePalette, OnlyTheDefaultLacksAnAccentAndKeepsTheFixedInterface) {
    const auto palettes = builtin_palettes();
    EXPECT_EQ(palettes[0].name, "Tarvex");
    EXPECT_FALSE(palettes[0].accent.has_value());
    EXPECT_FALSE(palettes[0].derive_interface);
    // Skips the default at index 0; each of the remaining palettes must have an accent and restyle
    // the interface.
    for (const ThemePalette& palette : palettes.subspan(1)) {
        SCOPED_TRACE(palette.name);
        EXPECT_TRUE(palette.accent.has_value());
        EXPECT_TRUE(palette.derive_interface);
    }
    EXPECT_EQ(rgb_hex(*theme_find("Gruvbox Light").accent), 0x076678u);
}

TEST(ThemePalette, OtherNamesAreNoSlot) {
    ThemePalette palette = default_palette();
    // Slot names must match exactly: no other case, no leading zero as in "ansi01", and no index
    // beyond 15. The accent is a member of the palette but cannot be reached as a slot.
    for (std::string_view name :
         {"", "accent", "Foreground", "ansi16", "ansi01", "ansi", "ansi-1", "input-background"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(color_slot(palette, name), nullptr);
    }
    // The pointer leads into `palette` itself, so writing through it changes that palette; the
    // built-in table is untouched because `palette` is a copy.
    Color* warn = color_slot(palette, "warn");
    ASSERT_NE(warn, nullptr);
    *warn = Color::from_hex(0x123456);
    EXPECT_EQ(rgb_hex(palette.warn), 0x123456u);
    EXPECT_EQ(color_slot(palette, "ansi12"), &palette.ansi[12]);
}

TEST(ThemeFind, FoldsOnlyAsciiLettersAndFallsBackToTheDefault) {
    struct Case {
        std::string_view query;
        std::string_view found;
    };
    // In "ROSÉ PINE" the É is not ASCII and keeps its own bytes, so it differs from é and the
    // default is returned. Trailing spaces are not trimmed, and "Tomorrow" must find the palette
    // of exactly that name although longer names begin with it.
    constexpr Case kCases[] = {
        {"tokyo night", "Tokyo Night"},
        {"TOKYO NIGHT", "Tokyo Night"},
        {"Tokyo Night ", "Tarvex"},
        {"ROSÉ PINE", "Tarvex"},
        {"rosé pine", "Rosé Pine"},
        {"", "Tarvex"},
        {"Dracula", "Dracula"},
        {"Tomorrow", "Tomorrow"},
        {"tomorrow night", "Tomorrow Night"},
        {"Catppuccin Frappé", "Catppuccin Frappé"},
        {"no such theme", "Tarvex"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(theme_find(c.query).name, c.found);
    }
    // Comparing addresses shows that the lookup returns the table's own entry rather than a copy,
    // and it also fixes the entry's position.
    EXPECT_EQ(&theme_find("dracula"), &builtin_palettes()[3]);
    EXPECT_EQ(&theme_find("nord"), &builtin_palettes()[16]);
}

} // namespace
} // namespace tarvex_theme::palette
