#include "extension/prop_values.hpp"

#include "extension/limits.hpp"
#include "map/color.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

namespace tarvex_widgets::extension {
namespace {

std::optional<double> number_of(const StoreNode& node) {
    if (const auto* value = node.as_u64()) return static_cast<double>(*value);
    if (const auto* value = node.as_i64()) return static_cast<double>(*value);
    if (const auto* value = node.as_f64()) return *value;
    return std::nullopt;
}

// A decimal text as a whole: an optional sign, no spaces, no hexadecimal.
std::optional<double> decimal_text(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct AlignmentName {
    std::string_view text;
    Alignment alignment;
};

std::optional<Alignment> find_alignment(std::span<const AlignmentName> names,
                                        std::string_view text) {
    const auto found = std::find_if(names.begin(), names.end(), [text](const AlignmentName& name) {
        return name.text == text;
    });
    if (found == names.end()) return std::nullopt;
    return found->alignment;
}

constexpr std::array kHorizontalNames{
    AlignmentName{"left", Alignment::Start}, AlignmentName{"start", Alignment::Start},
    AlignmentName{"center", Alignment::Center}, AlignmentName{"right", Alignment::End},
    AlignmentName{"end", Alignment::End}};
constexpr std::array kVerticalNames{
    AlignmentName{"top", Alignment::Start}, AlignmentName{"start", Alignment::Start},
    AlignmentName{"center", Alignment::Center}, AlignmentName{"bottom", Alignment::End},
    AlignmentName{"end", Alignment::End}};

} // namespace

std::optional<float> size_from_number(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return static_cast<float>(std::clamp(value, 0.0, kMaxPropPixels));
}

std::optional<Length> length_from_pixels(double pixels) {
    const auto size = size_from_number(pixels);
    if (!size) return std::nullopt;
    return Length::fixed(*size);
}

std::optional<float> number_from_double(double value) {
    const auto narrowed = static_cast<float>(value);
    if (!std::isfinite(value) || !std::isfinite(narrowed)) return std::nullopt;
    return narrowed;
}

std::optional<Color> color_from_text(std::string_view text) {
    const auto parsed = tarvex_cloud::map::parse_color(text);
    if (!parsed) return std::nullopt;
    return Color{parsed->red, parsed->green, parsed->blue, parsed->alpha};
}

std::optional<Length> length_from_store_node(const StoreNode& node) {
    if (const auto number = number_of(node)) return length_from_pixels(*number);
    const std::string* text = node.as_string();
    if (!text) return std::nullopt;
    if (*text == "fill") return Length::fill();
    if (*text == "shrink") return Length::shrink();
    const auto number = decimal_text(*text);
    if (!number) return std::nullopt;
    return length_from_pixels(*number);
}

std::optional<float> number_from_store_node(const StoreNode& node) {
    const auto number = number_of(node);
    if (!number) return std::nullopt;
    return number_from_double(*number);
}

std::optional<float> size_from_store_node(const StoreNode& node) {
    const auto number = number_of(node);
    if (!number) return std::nullopt;
    return size_from_number(*number);
}

std::optional<Color> color_from_store_node(const StoreNode& node) {
    const std::string* text = node.as_string();
    if (!text) return std::nullopt;
    return color_from_text(*text);
}

std::optional<Alignment> horizontal_alignment(std::string_view text) {
    return find_alignment(kHorizontalNames, text);
}

std::optional<Alignment> vertical_alignment(std::string_view text) {
    return find_alignment(kVerticalNames, text);
}

} // namespace tarvex_widgets::extension
