#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_engine::api_ops {

/// Binds the settings read, the package parameter read, the capture switch and the two map
/// location operations in place of their stubs.
void bind_settings_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
