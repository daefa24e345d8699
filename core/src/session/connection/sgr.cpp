/*
 * Turns the parameters of an SGR sequence into a new `Style`. `apply_sgr` first tries the form
 * with ";" alone, where a flat list of numbers is enough, and regroups the items in `SgrGroups`
 * only when that reading gives nothing. Both readings work on a copy of the caller's style and
 * share `apply_single` for one-number codes and `apply_extended` for colours that take several.
 * Parameters apply left to right, so a later one overrides or builds on what an earlier one set.
 */
#include "session/connection/sgr.hpp"

#include "session/connection/limits.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex_core::session::connection {
namespace {

constexpr int kEmpty = kEmptySgrValue;
constexpr unsigned kMaxColorIndex = 255;
constexpr unsigned kSgrReset = 0;
constexpr unsigned kSgrBold = 1;
constexpr unsigned kSgrFaint = 2;
constexpr unsigned kSgrNormalIntensity = 22;
constexpr unsigned kSgrForeground = 30;
constexpr unsigned kSgrExtendedForeground = 38;
constexpr unsigned kSgrDefaultForeground = 39;
constexpr unsigned kSgrBackground = 40;
constexpr unsigned kSgrExtendedBackground = 48;
constexpr unsigned kSgrDefaultBackground = 49;
constexpr unsigned kSgrBrightForeground = 90;
constexpr unsigned kSgrBrightBackground = 100;
constexpr int kModeRgb = 2;
constexpr int kModePalette = 5;

// The parameters regrouped: ";" ends a group, ":" separates values inside one.
class SgrGroups {
public:
    // `items` may hold at most `kMaxCsiItems` entries: each separator opens one slot beyond the
    // first, so one extra element is enough. "1;38:5:196" gives the values 1, 38, 5, 196 and the
    // starts 0 and 1, that is the groups [1] and [38, 5, 196]. False at a marker, with the groups
    // then only partly filled.
    bool read(std::span<const CsiItem> items) {
        values_[0] = kEmpty;
        value_count_ = 1;
        starts_[0] = 0;
        group_count_ = 1;
        for (const CsiItem& item : items) {
            switch (item.kind) {
            case CsiItemKind::Value:
                // A number fills the slot opened last; a slot that gets none stays empty, which is
                // how "1;;31" keeps its middle parameter.
                values_[value_count_ - 1] = item.value;
                break;
            case CsiItemKind::SubSeparator:
                values_[value_count_++] = kEmpty;
                break;
            case CsiItemKind::Separator:
                starts_[group_count_++] = value_count_;
                values_[value_count_++] = kEmpty;
                break;
            case CsiItemKind::Marker:
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] std::size_t group_count() const { return group_count_; }

    // `index` must be below `group_count()`. A group holds at least one value, so callers may read
    // its element 0. The span points into this object.
    [[nodiscard]] std::span<const int> group(std::size_t index) const {
        const std::size_t end = index + 1 < group_count_ ? starts_[index + 1] : value_count_;
        return std::span<const int>(values_).subspan(starts_[index], end - starts_[index]);
    }

    /// The first value of group `index`; empty when there is no such group.
    [[nodiscard]] int first(std::size_t index) const {
        return index < group_count_ ? values_[starts_[index]] : kEmpty;
    }

private:
    std::array<int, kMaxCsiItems + 1> values_; // only [0, value_count_) is read
    std::size_t value_count_ = 0;
    std::array<std::size_t, kMaxCsiItems + 1> starts_;
    std::size_t group_count_ = 0;
};

// Limits a colour value to a byte before the cast, which would otherwise wrap: 300 becomes 255,
// not 44.
std::uint8_t channel(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, static_cast<int>(kMaxColorIndex)));
}

int value_at(std::span<const int> group, std::size_t index) {
    return index < group.size() ? group[index] : kEmpty;
}

// Bold is kept in the colour itself, and only these two kinds carry it. After an `Rgb` foreground
// an earlier bold is gone, so a later 31 is not bold.
bool bold_of(const Color& color) {
    if (const auto* ansi = std::get_if<Color::Ansi>(&color.value)) return ansi->bold;
    if (const auto* fg = std::get_if<Color::DefaultForeground>(&color.value)) return fg->bold;
    return false;
}

void set_bold(Color& color, bool bold) {
    if (auto* ansi = std::get_if<Color::Ansi>(&color.value)) ansi->bold = bold;
    if (auto* fg = std::get_if<Color::DefaultForeground>(&color.value)) fg->bold = bold;
}

// `which` must be 38 or 48: whatever is not 38 sets the background. Callers test it with
// `is_extended` first.
void set_extended(Style& style, unsigned which, Color color) {
    (which == kSgrExtendedForeground ? style.fg : style.bg) = color;
}

bool is_extended(int value) {
    return value == static_cast<int>(kSgrExtendedForeground) ||
           value == static_cast<int>(kSgrExtendedBackground);
}

// Applies one code that stands alone. An empty parameter counts as 0, so a sequence without
// numbers, read as a single empty parameter, resets the style too.
void apply_single(Style& style, int value) {
    if (value == kEmpty) {
        style = Style{};
        return;
    }
    const auto code = static_cast<unsigned>(value);
    // One jump on the code, not a test for each kind of code in turn.
    switch (code) {
    case kSgrReset:
        style = Style{};
        return;
    case kSgrBold:
        set_bold(style.fg, true);
        return;
    // Faint has no form of its own here: 2 and 22 both just clear the bold flag.
    case kSgrFaint:
    case kSgrNormalIntensity:
        set_bold(style.fg, false);
        return;
    case kSgrForeground + 0:
    case kSgrForeground + 1:
    case kSgrForeground + 2:
    case kSgrForeground + 3:
    case kSgrForeground + 4:
    case kSgrForeground + 5:
    case kSgrForeground + 6:
    case kSgrForeground + 7:
        // The new colour takes over the old one's bold flag, so "1;31" and "31;1" both end as
        // `Ansi{1, true}` when starting from the default style.
        style.fg = Color::Ansi{static_cast<std::uint8_t>(code - kSgrForeground), bold_of(style.fg)};
        return;
    case kSgrDefaultForeground:
        style.fg = Color::DefaultForeground{bold_of(style.fg)};
        return;
    case kSgrBackground + 0:
    case kSgrBackground + 1:
    case kSgrBackground + 2:
    case kSgrBackground + 3:
    case kSgrBackground + 4:
    case kSgrBackground + 5:
    case kSgrBackground + 6:
    case kSgrBackground + 7:
        style.bg = Color::Ansi{static_cast<std::uint8_t>(code - kSgrBackground), false};
        return;
    case kSgrDefaultBackground:
        style.bg = Color::DefaultBackground{};
        return;
    case kSgrBrightForeground + 0:
    case kSgrBrightForeground + 1:
    case kSgrBrightForeground + 2:
    case kSgrBrightForeground + 3:
    case kSgrBrightForeground + 4:
    case kSgrBrightForeground + 5:
    case kSgrBrightForeground + 6:
    case kSgrBrightForeground + 7:
        // Bright is stored as the bold flag: 91 gives `Ansi{1, true}`, the same as "1;31", and a
        // following 22 turns it into `Ansi{1, false}`.
        style.fg = Color::Ansi{static_cast<std::uint8_t>(code - kSgrBrightForeground), true};
        return;
    case kSgrBrightBackground + 0:
    case kSgrBrightBackground + 1:
    case kSgrBrightBackground + 2:
    case kSgrBrightBackground + 3:
    case kSgrBrightBackground + 4:
    case kSgrBrightBackground + 5:
    case kSgrBrightBackground + 6:
    case kSgrBrightBackground + 7:
        style.bg = Color::Ansi{static_cast<std::uint8_t>(code - kSgrBrightBackground), true};
        return;
    default:
        return;
    }
}

// "38:2:cs:r:g:b", "38:2:r:g:b" and "38:5:n" (and the same with 48).
void apply_colon_group(Style& style, std::span<const int> group) {
    // Only colours are taken from a colon group; "4:3" is dropped whole here and never reaches
    // `apply_single` as a 4.
    if (!is_extended(group[0]) || value_at(group, 1) == kEmpty) return;
    const auto which = static_cast<unsigned>(group[0]);
    constexpr std::size_t kWithColorSpace = 6;
    if (group[1] == kModeRgb) {
        // With six or more values the third is the colour space and is skipped: "38:2::255:0:0"
        // has red at index 3, while "38:2:255:0:0" has five values and red at index 2.
        const std::size_t red = group.size() >= kWithColorSpace ? 3 : 2;
        set_extended(style, which,
                     Color::Rgb{channel(value_at(group, red)), channel(value_at(group, red + 1)),
                                channel(value_at(group, red + 2))});
    } else if (group[1] == kModePalette) {
        set_extended(style, which,
                     palette_color(static_cast<unsigned>(std::max(value_at(group, 2), 0))));
    }
}

// "38;5;n" and "38;2;r;g;b" (and the same with 48) from `first(i)`, the first value of group i
// (empty past the last); returns the number of groups used.
template <typename First>
std::size_t apply_extended(Style& style, const First& first, std::size_t at) {
    const auto which = static_cast<unsigned>(first(at));
    const int mode = first(at + 1);
    if (mode == kModePalette) {
        set_extended(style, which,
                     palette_color(static_cast<unsigned>(std::max(first(at + 2), 0))));
        // The count may run past the last parameter of a truncated sequence, which ends the
        // callers' loops too. For "38;5;9;44" it moves `at` from 0 to 3, so 44 is read as a
        // background code.
        return 3;
    }
    if (mode == kModeRgb) {
        set_extended(
            style, which,
            Color::Rgb{channel(first(at + 2)), channel(first(at + 3)), channel(first(at + 4))});
        return 5;
    }
    // An unknown mode uses up only the 38 or 48; what follows is read as codes of its own.
    return 1;
}

} // namespace

namespace {

constexpr Color sgr_palette_entry(unsigned n) {
    constexpr unsigned kAnsiColors = 8;
    constexpr unsigned kCubeStart = 16;
    constexpr unsigned kGreyStart = 232;
    constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
    constexpr unsigned kGreyBase = 8;
    constexpr unsigned kGreyStep = 10;
    if (n < kAnsiColors) return Color::Ansi{static_cast<std::uint8_t>(n), false};
    if (n < kCubeStart) return Color::Ansi{static_cast<std::uint8_t>(n - kAnsiColors), true};
    if (n < kGreyStart) {
        const unsigned cube = n - kCubeStart;
        // Base-6 digits of the cube offset, red first: 196 has offset 180, so the digits are 5, 0,
        // 0 and the colour is 255, 0, 0.
        return Color::Rgb{kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
    }
    // Runs from 8 at 232 to 238 at 255, so the sum fits in a byte; 244 gives 8 + 10 * 12 = 128.
    const auto grey = static_cast<std::uint8_t>(kGreyBase + kGreyStep * (n - kGreyStart));
    return Color::Rgb{grey, grey, grey};
}

template <std::size_t... Index>
constexpr std::array<Color, sizeof...(Index)> sgr_palette_entries(std::index_sequence<Index...>) {
    return {sgr_palette_entry(Index)...};
}

// "38;5;n" is among the commonest colour codes: its colours are worked out once.
constexpr std::array<Color, kMaxColorIndex + 1> kSgrPalette =
    sgr_palette_entries(std::make_index_sequence<kMaxColorIndex + 1>());

} // namespace

Color palette_color(unsigned index) { return kSgrPalette[std::min(index, kMaxColorIndex)]; }

namespace {

// The common form: numbers separated by ";" alone, every group one value, read as the general
// reading below reads them. Nothing when a ":" or a marker is among the parameters.
std::optional<Style> apply_semicolon_sgr(const Style& style, std::span<const CsiItem> items) {
    std::array<int, kMaxCsiItems + 1> values; // only [0, count) is read
    values[0] = kEmpty;
    std::size_t count = 1;
    for (const CsiItem& item : items) {
        if (item.kind == CsiItemKind::Value) {
            values[count - 1] = item.value;
        } else if (item.kind == CsiItemKind::Separator) {
            values[count++] = kEmpty;
        } else {
            return std::nullopt;
        }
    }
    Style out = style;
    apply_sgr_values(out, std::span<const int>(values.data(), count));
    return out;
}

} // namespace

// An extended colour takes its operands with it, so the 5 in "38;5;1" is not applied as a code.
// `first` answers empty past the end, which lets a truncated colour be read. An empty list changes
// nothing, unlike one empty value.
void apply_sgr_values(Style& style, std::span<const int> values) {
    const auto first = [values](std::size_t index) {
        return index < values.size() ? values[index] : kEmpty;
    };
    for (std::size_t at = 0; at < values.size();) {
        if (is_extended(values[at])) {
            at += apply_extended(style, first, at);
        } else {
            apply_single(style, values[at]);
            ++at;
        }
    }
}

std::optional<Style> apply_sgr(const Style& style, std::span<const CsiItem> items) {
    if (std::optional<Style> plain = apply_semicolon_sgr(style, items)) return plain;
    SgrGroups groups;
    if (!groups.read(items)) return std::nullopt;
    Style out = style;
    std::size_t at = 0;
    while (at < groups.group_count()) {
        const std::span<const int> group = groups.group(at);
        if (group.size() > 1) {
            apply_colon_group(out, group);
            ++at;
        } else if (is_extended(group[0])) {
            at += apply_extended(
                out, [&groups](std::size_t index) { return groups.first(index); }, at);
        } else {
            apply_single(out, group[0]);
            ++at;
        }
    }
    return out;
}

} // namespace tarvex_core::session::connection
