#include "session/connection/sgr.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

// The items a CSI parameter text such as "38:2::1:2:3" parses into.
std::vector<CsiItem> items_of(std::string_view parameters) {
    std::vector<CsiItem> items;
    bool in_value = false;
    for (const char c : parameters) {
        if (c >= '0' && c <= '9') {
            if (!in_value) items.push_back({CsiItemKind::Value, 0});
            items.back().value = static_cast<std::uint16_t>(items.back().value * 10 + (c - '0'));
            in_value = true;
            continue;
        }
        in_value = false;
        const CsiItemKind kind = c == ';'   ? CsiItemKind::Separator
                                 : c == ':' ? CsiItemKind::SubSeparator
                                            : CsiItemKind::Marker;
        items.push_back({kind, static_cast<std::uint16_t>(c)});
    }
    return items;
}

const Style kReset{};

Style fg(Color color) { return Style{.fg = color}; }
Style bg(Color color) { return Style{.bg = color}; }

TEST(ApplySgr, FoldsParametersOverTheStyle) {
    struct Case {
        std::string parameters;
        Style before;
        Style after;
    };
    const Style red_bold = fg(Color::Ansi{1, true});
    const Style rgb = fg(Color::Rgb{1, 2, 3});
    const Case kCases[] = {
        {"", red_bold, kReset},
        {"0", red_bold, kReset},
        {"31", kReset, fg(Color::Ansi{1, false})},
        {"1;32", kReset, fg(Color::Ansi{2, true})},
        {"32", fg(Color::DefaultForeground{true}), fg(Color::Ansi{2, true})},
        {"1", rgb, rgb},
        {"22", red_bold, fg(Color::Ansi{1, false})},
        {"2", fg(Color::DefaultForeground{true}), kReset},
        {"39", red_bold, fg(Color::DefaultForeground{true})},
        {"39", rgb, kReset},
        {"44", kReset, bg(Color::Ansi{4, false})},
        {"49", bg(Color::Ansi{4, false}), kReset},
        {"91", kReset, fg(Color::Ansi{1, true})},
        {"103", kReset, bg(Color::Ansi{3, true})},
        // The edges of each colour range, and the codes just outside them.
        {"30;47", kReset, Style{Color::Ansi{0, false}, Color::Ansi{7, false}}},
        {"37;40", kReset, Style{Color::Ansi{7, false}, Color::Ansi{0, false}}},
        {"90;107", kReset, Style{Color::Ansi{0, true}, Color::Ansi{7, true}}},
        {"97;100", kReset, Style{Color::Ansi{7, true}, Color::Ansi{0, true}}},
        {"29;50;89;98;99;108", rgb, rgb},
        {"38;5;196", kReset, fg(Color::Rgb{255, 0, 0})},
        {"38;5;9", kReset, fg(Color::Ansi{1, true})},
        {"48;5;232", kReset, bg(Color::Rgb{8, 8, 8})},
        {"38;5", kReset, fg(Color::Ansi{0, false})},
        {"38;2;10;20;30", kReset, fg(Color::Rgb{10, 20, 30})},
        {"38;2;300;20", kReset, fg(Color::Rgb{255, 20, 0})},
        {"38:2::10:20:30", kReset, fg(Color::Rgb{10, 20, 30})},
        {"38:2:10:20:30", kReset, fg(Color::Rgb{10, 20, 30})},
        {"48:2:7:10:20:30", kReset, bg(Color::Rgb{10, 20, 30})},
        {"48:5:9", kReset, bg(Color::Ansi{1, true})},
        {"38:5", kReset, fg(Color::Ansi{0, false})},
        {"38:7:1", rgb, rgb},
        {"4:3", rgb, rgb},
        // An unknown mode uses up only the 38: "3" does nothing and "1" sets bold.
        {"38;3;1", kReset, fg(Color::DefaultForeground{true})},
        {"38;5;1;41", kReset, Style{Color::Ansi{1, false}, Color::Ansi{1, false}}},
        {"4;5;7;9;23", rgb, rgb},
        {"31;0;32", kReset, fg(Color::Ansi{2, false})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<CsiItem> items = items_of(c.parameters);
        EXPECT_EQ(apply_sgr(c.before, items), c.after);
    }
}

TEST(ApplySgr, RefusesParametersWithAMarker) {
    for (const std::string_view parameters : {"?25", ">4;2", "31;<1"}) {
        SCOPED_TRACE(parameters);
        EXPECT_EQ(apply_sgr(kReset, items_of(parameters)), std::nullopt);
    }
}

TEST(PaletteColor, FollowsTheXtermPalette) {
    struct Case {
        unsigned index;
        Color color;
    };
    const Case kCases[] = {
        {0, Color::Ansi{0, false}},         {7, Color::Ansi{7, false}},
        {8, Color::Ansi{0, true}},          {15, Color::Ansi{7, true}},
        {16, Color::Rgb{0, 0, 0}},          {100, Color::Rgb{135, 135, 0}},
        {196, Color::Rgb{255, 0, 0}},       {231, Color::Rgb{255, 255, 255}},
        {232, Color::Rgb{8, 8, 8}},         {255, Color::Rgb{238, 238, 238}},
        {65535, Color::Rgb{238, 238, 238}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(palette_color(c.index), c.color);
    }
}

} // namespace
} // namespace tarvex_core::session::connection
