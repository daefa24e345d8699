#pragma once

namespace tarvex_toolkit::element {

/// A colour as RGBA channels in 0..1. Channels from outside are clamped by `rgba`; NaN
/// becomes 0, so a bad script colour draws as something rather than failing.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static Color rgba(double r, double g, double b, double a);
    static Color rgb(double r, double g, double b) { return rgba(r, g, b, 1); }
    /// 0xRRGGBB with full opacity.
    static Color from_hex(unsigned rgb);
    static constexpr Color transparent() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }

    /// The same colour with its alpha multiplied by `factor`.
    Color scale_alpha(double factor) const;
    /// `amount` of the way from this colour to `other` (0 keeps this one).
    Color mix(const Color& other, double amount) const;
    /// `amount` of the way to white, alpha kept.
    Color lighten(double amount) const;

    bool operator==(const Color&) const = default;
};

} // namespace tarvex_toolkit::element
