#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds `op_tarvex_emit`, `op_tarvex_on` and `op_tarvex_off` in place of their stubs.
void bind_event_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
