#include "widgets/icons/icon_set.hpp"

#include <array>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace tarvex_ui::widgets::icons {
namespace {

namespace element = tarvex_toolkit::element;

constexpr std::size_t kIconCount = 7;

// Drawn in black: the tint replaces the colour and keeps the coverage, so one drawing serves
// every colour.
constexpr std::array<std::string_view, kIconCount> kDrawings{
    // Menu: three bars.
    R"(<path d="M2 3.25h12v1.5H2zM2 7.25h12v1.5H2zM2 11.25h12v1.5H2z"/>)",
    // Minimize: one bar.
    R"(<path d="M3 7.25h10v1.5H3z"/>)",
    // Maximize: one rounded square.
    R"(<rect x="3" y="3" width="10" height="10" rx="1.5" fill="none" stroke="#000" )"
    R"(stroke-width="1.5"/>)",
    // Restore: a rounded square in front of the visible part of another.
    R"(<path d="M5.25 5.25V4.25a1.5 1.5 0 0 1 1.5-1.5h5a1.5 1.5 0 0 1 1.5 1.5v5a1.5 1.5 0 0 1 )"
    R"(-1.5 1.5H10.75" fill="none" stroke="#000" stroke-width="1.5"/>)"
    R"(<rect x="2.75" y="5.25" width="8" height="8" rx="1.5" fill="none" stroke="#000" )"
    R"(stroke-width="1.5"/>)",
    // Close: the two strokes of a multiplication sign.
    R"(<path d="M3.5 3.5l9 9M12.5 3.5l-9 9" fill="none" stroke="#000" stroke-width="1.5" )"
    R"(stroke-linecap="round"/>)",
    // Eye: an almond outline round a pupil.
    R"(<path d="M1.5 8C3 5.2 5.3 3.5 8 3.5S13 5.2 14.5 8C13 10.8 10.7 12.5 8 12.5S3 10.8 1.5 8z" )"
    R"(fill="none" stroke="#000" stroke-width="1.3" stroke-linejoin="round"/>)"
    R"(<circle cx="8" cy="8" r="2.1"/>)",
    // Eye struck through: the same with a diagonal stroke.
    R"(<path d="M1.5 8C3 5.2 5.3 3.5 8 3.5S13 5.2 14.5 8C13 10.8 10.7 12.5 8 12.5S3 10.8 1.5 8z" )"
    R"(fill="none" stroke="#000" stroke-width="1.3" stroke-linejoin="round"/>)"
    R"(<circle cx="8" cy="8" r="2.1"/>)"
    R"(<path d="M2.5 2.5l11 11" fill="none" stroke="#000" stroke-width="1.5" )"
    R"(stroke-linecap="round"/>)",
};

std::shared_ptr<const std::string> build(std::size_t index) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" )"
                      R"(viewBox="0 0 16 16">)";
    svg += kDrawings[index];
    svg += "</svg>";
    return std::make_shared<const std::string>(std::move(svg));
}

} // namespace

const std::shared_ptr<const std::string>& icon_svg(Icon icon) {
    static std::array<std::once_flag, kIconCount> built;
    static std::array<std::shared_ptr<const std::string>, kIconCount> svgs;
    const auto index = static_cast<std::size_t>(icon);
    std::call_once(built[index], [index] { svgs[index] = build(index); });
    return svgs[index];
}

element::VectorImage icon_image(Icon icon, double size, element::Color color) {
    auto image = element::vector_image(icon_svg(icon)).tint(color);
    image.width(element::Length::fixed(size)).height(element::Length::fixed(size));
    return image;
}

} // namespace tarvex_ui::widgets::icons
