#pragma once

#include "element/element.hpp"
#include "windows/settings/licenses/message.hpp"
#include "windows/settings/licenses/state.hpp"

namespace tarvex_ui::windows::settings::licenses {

/// The notices as a document; only the page's title before they are parsed.
[[nodiscard]] tarvex_toolkit::element::Element<Message> licenses_view(const State& state);

} // namespace tarvex_ui::windows::settings::licenses
