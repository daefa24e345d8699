#include "windows/settings/licenses/view.hpp"

#include "markdown/view.hpp"

namespace tarvex_ui::windows::settings::licenses {

tarvex_toolkit::element::Element<Message> licenses_view(const State& state) {
    if (!state.notices) return tarvex_toolkit::element::text("Loading…").size(13);
    return tarvex_toolkit::markdown::view<Message>(
        *state.notices, tarvex_toolkit::markdown::Settings{}, tarvex_toolkit::markdown::Style{},
        [](std::string url) { return Message(LicenseLinkClicked{std::move(url)}); });
}

} // namespace tarvex_ui::windows::settings::licenses
