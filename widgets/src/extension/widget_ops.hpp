#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_widgets::extension {

/// `op_tarvex_widget_create`, `_remove`, `_set_enabled`, `_list` and `_exists`, in that order:
/// the mount operations over the session's widget registry in the isolate's op state.
[[nodiscard]] std::vector<tarvex_jsrt::runtime::OpDecl> registry_ops();

} // namespace tarvex_widgets::extension
