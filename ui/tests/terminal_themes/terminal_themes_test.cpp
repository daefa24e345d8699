/*
 * Checks the built-in terminal palettes against a table of hex texts, together with the two
 * lookups that reach them, by theme name and by slot key. Each table row is split into words and
 * compared slot by slot with the palette that theme_find returns; colours are turned back into hex
 * first, so a failure prints readable values. Row order counts too, because theme_names must list
 * the themes in the same order and row 0 is taken to be the default theme. The remaining tests fix
 * how strict the lookups are: slot keys must match exactly, while theme names ignore ASCII case
 * and fall back to the default.
 */
#include "terminal_themes/terminal_themes.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex_ui::terminal_themes {
namespace {

// Gives lower-case #rrggbb, the same form as the table, so results compare as plain text. Alpha is
// left out and needs its own check.
std::string hex_text(const Color& color) {
    // Channels run from 0 to 1. Rounding to the nearest integer matters: 0xaa is stored as
    // 170/255, and a product that lands just under 170 would print as a9 if it were cut off.
    // Nothing is clamped, so a channel of 2 would give 510 and print as the three digits 1fe.
    const auto byte = [](float channel) { return std::lround(channel * 255.0); };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(color.r), byte(color.g), byte(color.b));
}

// Splits on whitespace, so several spaces act as one separator and a blank text gives an empty
// vector. The ansi texts span two adjacent literals, and the space that ends the first one keeps
// ansi10 and ansi11 from joining into a single word.
std::vector<std::string> words(std::string_view text) {
    // The stream works on its own copy of the text. The braces are needed: with parentheses this
    // line would declare a function called in.
    std::istringstream in{std::string(text)};
    std::vector<std::string> out;
    // The read is the loop condition, so the loop ends at the first failed extraction and no blank
    // word is added at the end.
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// One expected theme, kept as text. The views refer to string literals, which live for the whole
// run, so rows can be copied or referenced freely.
struct ThemeRow {
    std::string_view name;
    std::string_view ansi;  ///< ansi0 .. ansi15
    // Words are matched to keys by position, so this order must stay the same as that of slot_keys
    // in the test below.
    std::string_view slots; ///< foreground background echo warn output selection input_background
    // A hex text, or the word none for a palette that has no accent.
    std::string_view accent;
};

// The built-in themes as published, in picker order.
const ThemeRow kThemes[] = {
    {"Tarvex",
     "#000000 #aa0000 #00aa00 #aaaa00 #0000aa #aa00aa #00aaaa #cccccc #555555 #ff5555 #55ff55 "
     "#ffff55 #5555ff #ff55ff #55ffff #ffffff",
     "#cccccc #0f0f0e #c0ffff #ffc055 #ffffc0 #3c3c3c #070706", "none"},
    {"Solarized Dark",
     "#073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 #002b36 #cb4b16 #586e75 "
     "#657b83 #839496 #6c71c4 #93a1a1 #fdf6e3",
     "#839496 #002b36 #93a1a1 #cb4b16 #eee8d5 #073642 #00212b", "#268bd2"},
    {"Gruvbox Dark",
     "#282828 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #a89984 #928374 #fb4934 #b8bb26 "
     "#fabd2f #83a598 #d3869b #8ec07c #ebdbb2",
     "#ebdbb2 #282828 #8ec07c #fabd2f #ebdbb2 #3c3836 #1d2021", "#83a598"},
    {"Dracula",
     "#21222c #ff5555 #50fa7b #f1fa8c #bd93f9 #ff79c6 #8be9fd #f8f8f2 #6272a4 #ff6e6e #69ff94 "
     "#ffffa5 #d6acff #ff92df #a4ffff #ffffff",
     "#f8f8f2 #282a36 #8be9fd #ffb86c #f1fa8c #44475a #1e1f29", "#bd93f9"},
    {"Gruvbox Light",
     "#fbf1c7 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #7c6f64 #928374 #9d0006 #79740e "
     "#b57614 #076678 #8f3f71 #427b58 #3c3836",
     "#3c3836 #fbf1c7 #427b58 #af3a03 #b57614 #ebdbb2 #f2e5bc", "#076678"},
    {"Solarized Light",
     "#073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 #002b36 #cb4b16 #586e75 "
     "#657b83 #839496 #6c71c4 #93a1a1 #fdf6e3",
     "#657b83 #fdf6e3 #2aa198 #cb4b16 #586e75 #eee8d5 #f4ecd8", "#268bd2"},
    {"Rosé Pine",
     "#26233a #eb6f92 #31748f #f6c177 #9ccfd8 #c4a7e7 #ebbcba #e0def4 #6e6a86 #eb6f92 #31748f "
     "#f6c177 #9ccfd8 #c4a7e7 #ebbcba #e0def4",
     "#e0def4 #191724 #9ccfd8 #f6c177 #e0def4 #403d52 #1f1d2e", "#ebbcba"},
    {"Rosé Pine Moon",
     "#393552 #eb6f92 #3e8fb0 #f6c177 #9ccfd8 #c4a7e7 #ea9a97 #e0def4 #6e6a86 #eb6f92 #3e8fb0 "
     "#f6c177 #9ccfd8 #c4a7e7 #ea9a97 #e0def4",
     "#e0def4 #232136 #9ccfd8 #f6c177 #e0def4 #44415a #2a273f", "#ea9a97"},
    {"Rosé Pine Dawn",
     "#f2e9e1 #b4637a #286983 #ea9d34 #56949f #907aa9 #d7827e #575279 #9893a5 #b4637a #286983 "
     "#ea9d34 #56949f #907aa9 #d7827e #575279",
     "#575279 #faf4ed #56949f #ea9d34 #575279 #dfdad9 #f2e9e1", "#d7827e"},
    {"Catppuccin Mocha",
     "#45475a #f38ba8 #a6e3a1 #f9e2af #89b4fa #f5c2e7 #94e2d5 #bac2de #585b70 #f38ba8 #a6e3a1 "
     "#f9e2af #89b4fa #f5c2e7 #94e2d5 #a6adc8",
     "#cdd6f4 #1e1e2e #89dceb #fab387 #f9e2af #585b70 #181825", "#cba6f7"},
    {"Catppuccin Macchiato",
     "#494d64 #ed8796 #a6da95 #eed49f #8aadf4 #f5bde6 #8bd5ca #b8c0e0 #5b6078 #ed8796 #a6da95 "
     "#eed49f #8aadf4 #f5bde6 #8bd5ca #a5adcb",
     "#cad3f5 #24273a #91d7e3 #f5a97f #eed49f #5b6078 #1e2030", "#c6a0f6"},
    {"Catppuccin Frappé",
     "#51576d #e78284 #a6d189 #e5c890 #8caaee #f4b8e4 #81c8be #b5bfe2 #626880 #e78284 #a6d189 "
     "#e5c890 #8caaee #f4b8e4 #81c8be #a5adce",
     "#c6d0f5 #303446 #99d1db #ef9f76 #e5c890 #626880 #292c3c", "#ca9ee6"},
    {"Catppuccin Latte",
     "#5c5f77 #d20f39 #40a02b #df8e1d #1e66f5 #ea76cb #179299 #acb0be #6c6f85 #d20f39 #40a02b "
     "#df8e1d #1e66f5 #ea76cb #179299 #bcc0cc",
     "#4c4f69 #eff1f5 #04a5e5 #fe640b #df8e1d #acb0be #e6e9ef", "#8839ef"},
    {"Tokyo Night",
     "#15161e #f7768e #9ece6a #e0af68 #7aa2f7 #bb9af7 #7dcfff #a9b1d6 #414868 #f7768e #9ece6a "
     "#e0af68 #7aa2f7 #9d7cd8 #7dcfff #c0caf5",
     "#c0caf5 #1a1b26 #7dcfff #ff9e64 #e0af68 #283457 #16161e", "#7aa2f7"},
    {"Tokyo Night Storm",
     "#1d202f #f7768e #9ece6a #e0af68 #7aa2f7 #bb9af7 #7dcfff #a9b1d6 #414868 #f7768e #9ece6a "
     "#e0af68 #7aa2f7 #9d7cd8 #7dcfff #c0caf5",
     "#c0caf5 #24283b #7dcfff #ff9e64 #e0af68 #2e3c64 #1f2335", "#7aa2f7"},
    {"Tokyo Night Day",
     "#b4b5b9 #f52a65 #587539 #8c6c3e #2e7de9 #9854f1 #007197 #6172b0 #a1a6c5 #f52a65 #587539 "
     "#8c6c3e #2e7de9 #7847bd #007197 #3760bf",
     "#3760bf #e1e2e7 #007197 #b15c00 #8c6c3e #b7c1e3 #c4c8da", "#2e7de9"},
    {"Nord",
     "#3b4252 #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #88c0d0 #e5e9f0 #4c566a #bf616a #a3be8c "
     "#ebcb8b #81a1c1 #b48ead #8fbcbb #eceff4",
     "#d8dee9 #2e3440 #8fbcbb #d08770 #eceff4 #434c5e #3b4252", "#88c0d0"},
    {"Monokai",
     "#272822 #f92672 #a6e22e #e6db74 #fd971f #ae81ff #66d9ef #fdfff1 #6e7066 #f92672 #a6e22e "
     "#e6db74 #fd971f #ae81ff #66d9ef #fdfff1",
     "#fdfff1 #272822 #66d9ef #fd971f #e6db74 #57584f #1d1e19", "#f92672"},
    {"Matcha",
     "#1b2224 #fc4138 #2eb398 #ddb86f #3498db #ad7fa8 #6ddac4 #abb9b6 #303b3e #f0544c #35c5a8 "
     "#ecd29a #5dade2 #c9a4c9 #8fe7d6 #ccd7d4",
     "#ccd7d4 #222b2e #6ddac4 #f27835 #ecd29a #2eb398 #1b2224", "#2eb398"},
    {"Modus Vivendi",
     "#000000 #ff5f59 #44bc44 #d0bc00 #2fafff #feacd0 #00d3d0 #ffffff #1e1e1e #ff5f5f #44df44 "
     "#efef00 #338fff #ff66ff #00eff0 #989898",
     "#ffffff #000000 #00d3d0 #fec43f #efef00 #5a5a5a #1e1e1e", "#2fafff"},
    {"Modus Operandi",
     "#ffffff #a60000 #006800 #6f5500 #0031a9 #721045 #005e8b #000000 #f2f2f2 #d00000 #008900 "
     "#808000 #0000ff #dd22dd #008899 #595959",
     "#000000 #ffffff #005e8b #884900 #000000 #c2bcb5 #f2f2f2", "#0031a9"},
    {"Apprentice",
     "#1c1c1c #af5f5f #5f875f #87875f #5f87af #5f5f87 #5f8787 #6c6c6c #444444 #ff8700 #87af87 "
     "#ffffaf #87afd7 #8787af #5fafaf #ffffff",
     "#bcbcbc #262626 #5fafaf #ff8700 #ffffaf #444444 #1c1c1c", "#5f87af"},
    {"Tomorrow",
     "#000000 #c82829 #718c00 #eab700 #4271ae #8959a8 #3e999f #bfbfbf #000000 #c82829 #718c00 "
     "#eab700 #4271ae #8959a8 #3e999f #ffffff",
     "#4d4d4c #ffffff #3e999f #f5871f #4d4d4c #d6d6d6 #efefef", "#4271ae"},
    {"Tomorrow Night",
     "#000000 #cc6666 #b5bd68 #f0c674 #81a2be #b294bb #8abeb7 #ffffff #4c4c4c #cc6666 #b5bd68 "
     "#f0c674 #81a2be #b294bb #8abeb7 #ffffff",
     "#c5c8c6 #1d1f21 #8abeb7 #de935f #f0c674 #373b41 #282a2e", "#81a2be"},
    {"Tomorrow Night Eighties",
     "#000000 #f2777a #99cc99 #ffcc66 #6699cc #cc99cc #66cccc #ffffff #595959 #f2777a #99cc99 "
     "#ffcc66 #6699cc #cc99cc #66cccc #ffffff",
     "#cccccc #2d2d2d #66cccc #f99157 #ffcc66 #515151 #393939", "#6699cc"},
    {"Tomorrow Night Blue",
     "#000000 #ff9da4 #d1f1a9 #ffeead #bbdaff #ebbbff #99ffff #ffffff #4c4c4c #ff9da4 #d1f1a9 "
     "#ffeead #bbdaff #ebbbff #99ffff #ffffff",
     "#ffffff #002451 #99ffff #ffc58f #ffeead #003f8e #00346e", "#bbdaff"},
    {"Tomorrow Night Bright",
     "#000000 #d54e53 #b9ca4a #e7c547 #7aa6da #c397d8 #70c0b1 #ffffff #404040 #d54e53 #b9ca4a "
     "#e7c547 #7aa6da #c397d8 #70c0b1 #ffffff",
     "#eaeaea #000000 #70c0b1 #e78c45 #e7c547 #424242 #2a2a2a", "#7aa6da"},
};

// Walks the table and theme_names side by side. The sizes are asserted before the loop because
// names[row] has no bounds check, and a table longer than the list would read past its end.
TEST(TerminalThemes, EveryBuiltInThemeHasItsPublishedColours) {
    const std::vector<std::string_view> names = theme_names();
    ASSERT_EQ(names.size(), std::size(kThemes));
    // The seven keys pair up with the seven words of ThemeRow::slots. The loop that uses them is
    // bounded by the number of words, so a new slot has to be added in both places.
    const char* slot_keys[] = {"foreground", "background",      "echo", "warn", "output",
                               "selection",  "input_background"};
    for (std::size_t row = 0; row < std::size(kThemes); ++row) {
        const ThemeRow& expected = kThemes[row];
        // The assertions are the same for each row, so the trace is what tells which theme failed.
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(names[row], expected.name);
        const TerminalPalette& palette = theme_find(expected.name);
        // An unknown name yields the default palette, not an error. Stopping here keeps a missing
        // theme from producing a long list of colour mismatches against the default's values.
        ASSERT_EQ(palette.name, expected.name);

        const auto ansi = words(expected.ansi);
        for (std::size_t i = 0; i < ansi.size(); ++i) {
            // Builds the keys ansi0 to ansi15 without zero padding, since a padded key such as
            // ansi01 is not accepted.
            auto color = theme_color_slot_get(palette, fmt::format("ansi{}", i));
            // An assertion, not an expectation, because the optional is dereferenced on the next
            // line.
            ASSERT_TRUE(color) << "ansi" << i;
            EXPECT_EQ(hex_text(*color), ansi[i]) << "ansi" << i;
            // hex_text drops alpha, so opacity is checked here. Exact comparison works because 1.0
            // has an exact float form.
            EXPECT_EQ(color->a, 1.0f);
        }
        const auto slots = words(expected.slots);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto color = theme_color_slot_get(palette, slot_keys[i]);
            ASSERT_TRUE(color) << slot_keys[i];
            EXPECT_EQ(hex_text(*color), slots[i]) << slot_keys[i];
        }
        // Mapping an absent accent to none lets one text comparison cover both cases, so a theme
        // that gains or loses an accent fails as well.
        EXPECT_EQ(palette.accent ? hex_text(*palette.accent) : "none", expected.accent);
        // Only the default theme leaves the windows their own colours.
        EXPECT_EQ(palette.derive_interface, row != 0);
    }
}

// Starts with the last ansi key and the last named slot, then tries keys that are each close to a
// valid one.
TEST(TerminalThemes, SlotKeysMatchExactly) {
    const TerminalPalette& palette = theme_find("Dracula");
    EXPECT_EQ(hex_text(*theme_color_slot_get(palette, "ansi15")), "#ffffff");
    EXPECT_EQ(hex_text(*theme_color_slot_get(palette, "input_background")), "#1e1f29");
    // Among these are an index just past 15, a capital letter, a zero-padded index and a trailing
    // space. The accent is refused too: it is read through palette.accent and is not a slot.
    for (std::string_view key : {"ansi16", "Foreground", "accent", "", "ansi01", "echo "}) {
        EXPECT_FALSE(theme_color_slot_get(palette, key)) << '"' << key << '"';
    }
}

TEST(TerminalThemes, LookupFoldsAsciiOnlyAndFallsBackToTheDefault) {
    EXPECT_EQ(theme_find("dracula").name, "Dracula");
    // Only the ASCII letters differ from the stored name here. The next line also has a capital É,
    // whose UTF-8 bytes differ from those of é and are not folded, so that name is unknown and
    // gives the default.
    EXPECT_EQ(theme_find("rosé pine").name, "Rosé Pine");
    EXPECT_EQ(theme_find("ROSÉ PINE").name, "Tarvex");
    // Names are not trimmed, so one trailing space is enough to miss.
    EXPECT_EQ(theme_find("Dracula ").name, "Tarvex");
    EXPECT_FALSE(theme_find("").accent);
}

} // namespace
} // namespace tarvex_ui::terminal_themes
