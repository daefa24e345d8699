#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the ten session store operations (reads, previous-view reads, set, watch, unwatch,
/// bind) in place of their stubs.
void bind_store_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
