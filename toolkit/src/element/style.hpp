#pragma once

#include "element/color.hpp"
#include "element/geometry.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::element {

struct GradientStop {
    float offset = 0; ///< 0..1 along the gradient
    Color color{};
    bool operator==(const GradientStop&) const = default;
};

/// A linear gradient across an element's bounds. An angle of 0 runs bottom to top, growing
/// clockwise (π runs top to bottom). At most `kMaxStops` stops are kept.
struct LinearGradient {
    static constexpr std::size_t kMaxStops = 8;
    float angle = 0; ///< radians
    std::vector<GradientStop> stops{};

    LinearGradient& add_stop(double offset, Color color);
    bool operator==(const LinearGradient&) const = default;
};

using Background = std::variant<Color, LinearGradient>;

/// `background` with every colour's alpha multiplied by `factor` (gradient stops included).
Background scale_alpha(const Background& background, double factor);

struct Radius {
    float top_left = 0;
    float top_right = 0;
    float bottom_right = 0;
    float bottom_left = 0;

    static Radius all(double pixels);
    bool operator==(const Radius&) const = default;
};

struct Border {
    Color color = Color::transparent();
    float width = 0;
    Radius radius{};
    bool operator==(const Border&) const = default;
};

struct Shadow {
    Color color = Color::transparent();
    Vector offset{};
    float blur = 0;
    bool operator==(const Shadow&) const = default;
};

enum class FontWeight { Thin, ExtraLight, Light, Normal, Medium, Semibold, Bold, ExtraBold, Black };
enum class FontStretch {
    UltraCondensed,
    ExtraCondensed,
    Condensed,
    SemiCondensed,
    Normal,
    SemiExpanded,
    Expanded,
    ExtraExpanded,
    UltraExpanded
};
enum class FontStyle { Normal, Italic, Oblique };

/// A font by family and face; an empty family means the window's default family.
struct Font {
    std::string family{};
    FontWeight weight = FontWeight::Normal;
    FontStretch stretch = FontStretch::Normal;
    FontStyle style = FontStyle::Normal;

    static Font with_family(std::string family) { return Font{.family = std::move(family)}; }
    bool operator==(const Font&) const = default;
};

/// Line height relative to the text size, or in pixels.
struct LineHeight {
    enum class Kind { Relative, Absolute };
    Kind kind = Kind::Relative;
    float value = kDefaultRelative;

    static constexpr float kDefaultRelative = 1.3f;
    static LineHeight relative(double factor);
    static LineHeight absolute(double pixels);
    /// The height of one line, in pixels, for text of `size`.
    float to_pixels(float size) const;
    bool operator==(const LineHeight&) const = default;
};

enum class Wrapping { Word, None };

/// The look of a container; also used for tooltips and pane title bars.
struct ContainerStyle {
    std::optional<Color> text_color{};
    std::optional<Background> background{};
    Border border{};
    Shadow shadow{};
    /// Round the bounds to whole pixels before drawing.
    bool snap = false;
    /// A backdrop: the box takes what lies beneath it as it is shown, draws itself over that
    /// once, and shows the copy from then on, so the window behind is not painted again while
    /// it is up. What changes behind it shows once it goes.
    bool frozen = false;
    bool operator==(const ContainerStyle&) const = default;
};

enum class ButtonStatus { Active, Hovered, Pressed, Disabled };

struct ButtonLook {
    std::optional<Background> background{};
    Color text_color = Color::white();
    Border border{};
    Shadow shadow{};
    bool operator==(const ButtonLook&) const = default;
};

/// One look per status; a style function of the status, tabulated so it can be compared.
struct ButtonStyle {
    ButtonLook active{};
    ButtonLook hovered{};
    ButtonLook pressed{};
    ButtonLook disabled{};

    const ButtonLook& look(ButtonStatus status) const;
    bool operator==(const ButtonStyle&) const = default;
};

enum class InputStatus { Active, Hovered, Focused, Disabled };

struct TextInputLook {
    Background background = Color::transparent();
    Border border{};
    Color placeholder = Color::rgba(1, 1, 1, 0.4);
    Color value = Color::white();
    Color selection = Color::rgba(0.3, 0.5, 0.9, 0.5);
    bool operator==(const TextInputLook&) const = default;
};

struct TextInputStyle {
    TextInputLook active{};
    TextInputLook hovered{};
    TextInputLook focused{};
    TextInputLook disabled{};

    const TextInputLook& look(InputStatus status) const;
    bool operator==(const TextInputStyle&) const = default;
};

enum class ToggleStatus { Idle, Hovered, Disabled };

struct CheckboxLook {
    Background background = Color::transparent();
    Color icon_color = Color::white();
    Border border{.color = Color::white(), .width = 1, .radius = Radius::all(2)};
    std::optional<Color> text_color{};
    bool operator==(const CheckboxLook&) const = default;
};

struct CheckboxLooks {
    CheckboxLook idle{};
    CheckboxLook hovered{};
    CheckboxLook disabled{};

    const CheckboxLook& look(ToggleStatus status) const;
    bool operator==(const CheckboxLooks&) const = default;
};

/// Looks for checkboxes, radios and togglers: checked (selected, on) and not.
struct CheckboxStyle {
    CheckboxLooks checked{};
    CheckboxLooks unchecked{};

    const CheckboxLook& look(bool is_checked, ToggleStatus status) const;
    bool operator==(const CheckboxStyle&) const = default;
};

enum class SliderStatus { Idle, Hovered, Dragged };

struct SliderLook {
    Color rail_filled = Color::white();
    Color rail_unfilled = Color::rgba(1, 1, 1, 0.3);
    float rail_width = 4;
    float rail_radius = 2;
    float handle_radius = 7;
    Color handle_color = Color::white();
    Border handle_border{};
    bool operator==(const SliderLook&) const = default;
};

struct SliderStyle {
    SliderLook idle{};
    SliderLook hovered{};
    SliderLook dragged{};

    const SliderLook& look(SliderStatus status) const;
    bool operator==(const SliderStyle&) const = default;
};

struct ProgressBarStyle {
    Background track = Color::rgba(1, 1, 1, 0.15);
    Background bar = Color::rgba(0.3, 0.5, 0.9, 1);
    Border border{};
    bool operator==(const ProgressBarStyle&) const = default;
};

enum class PickListStatus { Idle, Hovered, Open };

struct PickListLook {
    Color text_color = Color::white();
    Color placeholder_color = Color::rgba(1, 1, 1, 0.5);
    Color handle_color = Color::white();
    Background background = Color::transparent();
    Border border{.color = Color::rgba(1, 1, 1, 0.3), .width = 1, .radius = Radius::all(2)};
    bool operator==(const PickListLook&) const = default;
};

struct MenuStyle {
    Background background = Color::from_hex(0x202020);
    Border border{};
    Color text_color = Color::white();
    Color selected_text_color = Color::white();
    Background selected_background = Color::rgba(1, 1, 1, 0.12);
    bool operator==(const MenuStyle&) const = default;
};

struct PickListStyle {
    PickListLook idle{};
    PickListLook hovered{};
    PickListLook open{};
    MenuStyle menu{};

    const PickListLook& look(PickListStatus status) const;
    bool operator==(const PickListStyle&) const = default;
};

enum class ScrollbarStatus { Idle, Hovered, Dragged };

struct ScrollbarLook {
    std::optional<Background> rail{};
    Border rail_border{};
    Color scroller = Color::rgba(1, 1, 1, 0.3);
    Border scroller_border{.radius = Radius::all(4)};
    bool operator==(const ScrollbarLook&) const = default;
};

struct ScrollableStyle {
    ContainerStyle container{};
    ScrollbarLook idle{};
    ScrollbarLook hovered{};
    ScrollbarLook dragged{};

    const ScrollbarLook& look(ScrollbarStatus status) const;
    bool operator==(const ScrollableStyle&) const = default;
};

struct RuleStyle {
    Color color = Color::rgba(1, 1, 1, 0.15);
    float width = 1;
    Radius radius{};
    bool operator==(const RuleStyle&) const = default;
};

struct PaneGridStyle {
    /// The region a dragged pane would land in.
    Background hovered_region = Color::rgba(0.3, 0.5, 0.9, 0.25);
    Border hovered_region_border{.color = Color::rgba(0.3, 0.5, 0.9, 1), .width = 2, .radius = {}};
    /// A divider under the pointer or being dragged.
    Color split_color = Color::rgba(0.3, 0.5, 0.9, 1);
    float split_width = 2;
    bool operator==(const PaneGridStyle&) const = default;
};

} // namespace tarvex_toolkit::element
