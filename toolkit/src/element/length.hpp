#pragma once

#include <cstdint>

namespace tarvex_toolkit::element {

/// How much room an element asks for along one axis, in logical pixels.
///
/// Values from scripts pass through here, so non-finite sizes become `shrink` (absent) and
/// negative ones become 0: nothing out of range ever reaches an integer Qt size.
class Length {
public:
    enum class Kind { Shrink, Fill, FillPortion, Fixed };

    constexpr Length() = default;

    static constexpr Length shrink() { return Length(); }
    static constexpr Length fill() { return Length(Kind::Fill, 1); }
    /// A share of the room left over; portions below 1 count as 1.
    static constexpr Length fill_portion(std::uint16_t portion) {
        return Length(Kind::FillPortion, portion < 1 ? 1 : portion);
    }
    static Length fixed(double pixels);

    constexpr Kind kind() const { return kind_; }
    /// The pixels of a fixed length, the portion of a filling one (fill counts as 1), else 0.
    constexpr float value() const { return value_; }

    constexpr bool is_fill() const { return kind_ == Kind::Fill || kind_ == Kind::FillPortion; }
    /// A fixed length of 0: such children are left out of rows, columns and stacks.
    constexpr bool is_zero() const { return kind_ == Kind::Fixed && value_ == 0; }
    /// The portion used to share out room: 0 for lengths that do not fill.
    constexpr std::uint16_t portion() const {
        return is_fill() ? static_cast<std::uint16_t>(value_) : 0;
    }

    /// The hint this length gives a parent that shrinks: filling lengths make it fill,
    /// shrinking and fixed ones leave it shrinking.
    constexpr Length fluid() const { return is_fill() ? fill() : shrink(); }
    /// This length widened by a child's hint: a shrinking parent of a filling child fills.
    constexpr Length enclose(Length child) const {
        if (kind_ == Kind::Shrink && child.is_fill()) return fill();
        return *this;
    }

    constexpr bool operator==(const Length&) const = default;

private:
    constexpr Length(Kind kind, float value) : kind_(kind), value_(value) {}

    Kind kind_ = Kind::Shrink;
    float value_ = 0;
};

/// Shorthands for views: `width(fill)`, `height(fixed(24))`.
inline constexpr Length fill = Length::fill();
inline constexpr Length shrink = Length::shrink();
inline Length fixed(double pixels) { return Length::fixed(pixels); }
constexpr Length fill_portion(std::uint16_t portion) { return Length::fill_portion(portion); }

/// A pixel count from outside: non-finite becomes `fallback`, negative becomes 0, and the
/// result stays below a size Qt can hold.
float sanitize_pixels(double pixels, float fallback = 0);
/// Any number from outside as a float: non-finite becomes `fallback`, huge values are capped.
float sanitize_number(double value, float fallback);

} // namespace tarvex_toolkit::element
