#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the line reads (the line under processing, its number and styles, the recent lines by
/// number), the routing of the line under processing (gag, redirect, copy) and the line edits
/// (remove, highlight, replace, insert, splice, for that line and for shown lines by number)
/// in place of their stubs.
void bind_line_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
