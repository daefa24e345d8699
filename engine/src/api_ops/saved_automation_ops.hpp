#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the operations on the user's saved aliases, triggers and hotkeys (list, get, delete,
/// save) and the automation name check in place of their stubs.
void bind_saved_automation_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
