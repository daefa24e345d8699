#include "windows/settings/licenses/view.hpp"

#include "blocks/reading_style.hpp"
#include "markdown/view.hpp"

namespace tarvex_ui::windows::settings::licenses {
namespace {

namespace markdown = tarvex_toolkit::markdown;
namespace element = tarvex_toolkit::element;

constexpr double kNoticeTextSize = 13;

} // namespace

tarvex_toolkit::element::Element<Message> licenses_view(const State& state) {
    if (!state.notices) return element::text("Loading…").size(kNoticeTextSize);
    return markdown::view<Message>(
        *state.notices, markdown::Settings::with_text_size(kNoticeTextSize),
        blocks::reading_markdown_style(),
        [](std::string url) { return Message(LicenseLinkClicked{std::move(url)}); });
}

} // namespace tarvex_ui::windows::settings::licenses
