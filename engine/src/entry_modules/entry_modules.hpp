#pragma once

#include "runtime/extension.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_engine::entry_modules {

/// "ext:tarvex_ops/tarvex.ts": the scripting API object and the globals the generated tarvex:
/// modules call (`__tarvex_create_api`, `__tarvex_user_api`, `__tarvex_param_get`,
/// `__tarvex_store`, `__tarvex_interop_consumer`). Its runtime's ops must include every op it
/// imports from "ext:core/ops" (`imported_op_names`), or it does not link.
[[nodiscard]] const tarvex_jsrt::runtime::ExtensionModule& tarvex_entry_module();

/// "ext:tarvex_mapper/mapper.ts": the globals `mapper` and `Area`.
[[nodiscard]] const tarvex_jsrt::runtime::ExtensionModule& mapper_entry_module();

/// The names an entry module imports from "ext:core/ops", in source order.
[[nodiscard]] std::vector<std::string> imported_op_names(std::string_view source);

} // namespace tarvex_engine::entry_modules
