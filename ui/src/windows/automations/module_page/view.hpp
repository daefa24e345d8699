#pragma once

#include "element/element.hpp"
#include "windows/automations/state.hpp"

#include <string>

namespace tarvex_ui::windows::automations::module_page {

/// The local module page: header, the name of a new module, the source editor and its buttons.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
module_view(const State& state, const ModulePage& page);

/// The highlighting the source gets: the extension of the module's file (or of the typed name
/// while new), "ts" when it has none.
[[nodiscard]] std::string module_syntax(const ModulePage& page);

} // namespace tarvex_ui::windows::automations::module_page
