#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_widgets::extension {

/// `op_tarvex_widget_build_text_editor` and `op_tarvex_widget_build_map_view`: the elements
/// whose state the GUI keeps per session.
[[nodiscard]] std::vector<tarvex_jsrt::runtime::OpDecl> editor_ops();

} // namespace tarvex_widgets::extension
