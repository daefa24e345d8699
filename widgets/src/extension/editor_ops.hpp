#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_widgets::extension {

/// `op_tarvex_widget_build_text_editor` and `op_tarvex_widget_build_map_view`: the elements
/// whose state the GUI keeps per session.
[[nodiscard]] tarvex_jsrt::runtime::OpDecl text_editor_op();
[[nodiscard]] tarvex_jsrt::runtime::OpDecl map_view_op();

[[nodiscard]] inline std::vector<tarvex_jsrt::runtime::OpDecl> editor_ops() {
    return {text_editor_op(), map_view_op()};
}

} // namespace tarvex_widgets::extension
