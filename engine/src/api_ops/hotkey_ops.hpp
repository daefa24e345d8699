#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the runtime hotkey operations (create with a script function, remove) in place of
/// their stubs.
void bind_hotkey_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
