#include "color/css_color.hpp"

#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_platform::color {
namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// The named colours of CSS Color Module Level 4, sorted by name for a binary search.
constexpr std::array<NamedColor, 148> kNamedColors = {{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

static_assert(std::ranges::is_sorted(kNamedColors, {}, &NamedColor::name));

constexpr double kChannelMax = 255;
constexpr double kPercent = 100;
constexpr double kDegreesPerTurn = 360;

Error invalid(std::string_view text, std::string_view why) {
    return Error(fmt::format("invalid colour `{}`: {}", text, why));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<CssColor> from_hex(std::string_view digits) {
    if (!std::ranges::all_of(digits, [](char c) { return hex_digit(c) >= 0; })) return {};
    const bool short_form = digits.size() == 3 || digits.size() == 4;
    if (!short_form && digits.size() != 6 && digits.size() != 8) return {};
    const std::size_t width = short_form ? 1 : 2;
    std::array<double, 4> channels = {0, 0, 0, kChannelMax};
    for (std::size_t i = 0; i * width < digits.size(); ++i) {
        int value = hex_digit(digits[i * width]);
        value = short_form ? value * 17 : value * 16 + hex_digit(digits[i * width + 1]);
        channels[i] = value;
    }
    return CssColor{channels[0], channels[1], channels[2], channels[3] / kChannelMax};
}

// One argument of a colour function: a number with its unit, "" or "%" or an angle unit.
struct Argument {
    double value = 0;
    std::string unit;
};

std::optional<Argument> read_argument(std::string_view token) {
    if (token.empty()) return {};
    std::size_t start = token.front() == '+' ? 1 : 0;
    // from_chars would also take "inf" and "nan", which CSS has no numbers for.
    if (start == token.size() || (token[start] != '.' && token[start] != '-' &&
                                  (token[start] < '0' || token[start] > '9'))) {
        return {};
    }
    Argument argument;
    const char* end = token.data() + token.size();
    auto [rest, error] = std::from_chars(token.data() + start, end, argument.value);
    if (error != std::errc{} || !std::isfinite(argument.value)) return {};
    argument.unit.assign(rest, end);
    return argument;
}

// The arguments between the brackets: separated by commas, or by spaces with an alpha after
// a slash. Empty on a malformed list.
std::vector<Argument> read_arguments(std::string_view inside) {
    std::string normalised(inside);
    const bool commas = normalised.find(',') != std::string::npos;
    if (commas && normalised.find('/') != std::string::npos) return {};
    std::ranges::replace(normalised, ',', ' ');
    if (!commas) {
        const std::size_t slash = normalised.find('/');
        if (slash != std::string::npos) normalised.replace(slash, 1, " ");
        if (normalised.find('/') != std::string::npos) return {};
    }
    std::vector<Argument> arguments;
    std::string_view rest = normalised;
    while (true) {
        rest = text::trim_ascii_white_space(rest);
        if (rest.empty()) break;
        const std::size_t end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
        auto argument = read_argument(rest.substr(0, end));
        if (!argument) return {};
        arguments.push_back(std::move(*argument));
        rest.remove_prefix(end);
    }
    // A comma list must not have empty slots ("1,,2"), which the spaces above would hide.
    if (commas && std::ranges::count(inside, ',') + 1 != static_cast<long>(arguments.size())) {
        return {};
    }
    return arguments;
}

std::optional<double> alpha_of(const Argument& argument) {
    if (argument.unit == "%") return std::clamp(argument.value / kPercent, 0.0, 1.0);
    if (!argument.unit.empty()) return {};
    return std::clamp(argument.value, 0.0, 1.0);
}

std::optional<double> channel_of(const Argument& argument) {
    if (argument.unit == "%") return argument.value / kPercent * kChannelMax;
    if (!argument.unit.empty()) return {};
    return argument.value;
}

std::optional<double> hue_of(const Argument& argument) {
    if (argument.unit.empty() || argument.unit == "deg") return argument.value;
    if (argument.unit == "rad") return argument.value * kDegreesPerTurn / (2 * std::numbers::pi);
    if (argument.unit == "grad") return argument.value * kDegreesPerTurn / 400;
    if (argument.unit == "turn") return argument.value * kDegreesPerTurn;
    return {};
}

// Saturation and lightness: percentages, or bare numbers on the same scale.
std::optional<double> fraction_of(const Argument& argument) {
    if (argument.unit != "%" && !argument.unit.empty()) return {};
    return std::clamp(argument.value / kPercent, 0.0, 1.0);
}

std::optional<CssColor> from_rgb(const std::vector<Argument>& arguments) {
    if (arguments.size() != 3 && arguments.size() != 4) return {};
    std::array<double, 3> channels{};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        auto channel = channel_of(arguments[i]);
        if (!channel) return {};
        channels[i] = *channel;
    }
    double alpha = 1;
    if (arguments.size() == 4) {
        auto given = alpha_of(arguments[3]);
        if (!given) return {};
        alpha = *given;
    }
    return CssColor{channels[0], channels[1], channels[2], alpha};
}

std::optional<CssColor> from_hsl(const std::vector<Argument>& arguments) {
    if (arguments.size() != 3 && arguments.size() != 4) return {};
    auto hue = hue_of(arguments[0]);
    auto saturation = fraction_of(arguments[1]);
    auto lightness = fraction_of(arguments[2]);
    if (!hue || !saturation || !lightness) return {};
    double alpha = 1;
    if (arguments.size() == 4) {
        auto given = alpha_of(arguments[3]);
        if (!given) return {};
        alpha = *given;
    }
    double turn = std::fmod(*hue, kDegreesPerTurn);
    if (turn < 0) turn += kDegreesPerTurn;
    const double reach = *saturation * std::min(*lightness, 1 - *lightness);
    const auto channel = [&](double offset) {
        const double k = std::fmod(offset + turn / 30, 12);
        return (*lightness - reach * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}))) * kChannelMax;
    };
    return CssColor{channel(0), channel(8), channel(4), alpha};
}

} // namespace

Result<CssColor> parse_css_color(std::string_view text) {
    const std::string lower = text::to_ascii_lowercase(text::trim_ascii_white_space(text));
    const std::string_view colour = lower;
    if (colour.empty()) return std::unexpected(invalid(text, "empty"));
    if (colour.front() == '#') {
        if (auto hex = from_hex(colour.substr(1))) return *hex;
        return std::unexpected(invalid(text, "expected 3, 4, 6 or 8 hexadecimal digits"));
    }
    if (colour == "transparent") return CssColor{0, 0, 0, 0};
    const auto named = std::ranges::lower_bound(kNamedColors, colour, {}, &NamedColor::name);
    if (named != kNamedColors.end() && named->name == colour) {
        return CssColor{static_cast<double>(named->rgb >> 16),
                        static_cast<double>((named->rgb >> 8) & 0xff),
                        static_cast<double>(named->rgb & 0xff), 1};
    }
    const std::size_t open = colour.find('(');
    if (open == std::string_view::npos || colour.back() != ')') {
        return std::unexpected(invalid(text, "not a colour name, hex colour or colour function"));
    }
    const std::string_view function = text::trim_ascii_white_space(colour.substr(0, open));
    const std::vector<Argument> arguments =
        read_arguments(colour.substr(open + 1, colour.size() - open - 2));
    std::optional<CssColor> read;
    if (function == "rgb" || function == "rgba") {
        read = from_rgb(arguments);
    } else if (function == "hsl" || function == "hsla") {
        read = from_hsl(arguments);
    } else {
        return std::unexpected(invalid(text, fmt::format("unknown function `{}`", function)));
    }
    if (!read) return std::unexpected(invalid(text, "malformed arguments"));
    return *read;
}

} // namespace tarvex_platform::color
