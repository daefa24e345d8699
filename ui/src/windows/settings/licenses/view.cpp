#include "windows/settings/licenses/view.hpp"

#include "markdown/view.hpp"

namespace tarvex_ui::windows::settings::licenses {
namespace {

namespace markdown = tarvex_toolkit::markdown;
namespace element = tarvex_toolkit::element;

constexpr double kNoticeTextSize = 13;

// The notices keep one dark look whatever the theme: they are read, not worked in.
const markdown::Style& notices_style() {
    static const markdown::Style kStyle = [] {
        markdown::Style style;
        style.link_color = element::Color::from_hex(0x5865F2);
        style.inline_code_color = element::Color::white();
        style.inline_code_highlight = element::Color::from_hex(0x111111);
        style.inline_code_radius = 4;
        return style;
    }();
    return kStyle;
}

} // namespace

tarvex_toolkit::element::Element<Message> licenses_view(const State& state) {
    if (!state.notices) return element::text("Loading…").size(kNoticeTextSize);
    return markdown::view<Message>(
        *state.notices, markdown::Settings::with_text_size(kNoticeTextSize), notices_style(),
        [](std::string url) { return Message(LicenseLinkClicked{std::move(url)}); });
}

} // namespace tarvex_ui::windows::settings::licenses
