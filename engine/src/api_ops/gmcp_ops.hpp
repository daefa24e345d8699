#pragma once

#include "runtime/extension.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_engine::api_ops {

/// `name` without the Unicode white space around it, when what is left is not empty and holds
/// no white space or control character; otherwise the whole message, "tarvex: " + the trimmed
/// name quoted + " is not a valid GMCP name (non-empty, no whitespace or control characters)".
[[nodiscard]] std::expected<std::string, std::string> validate_gmcp_name(std::string_view name);

/// Binds the five GMCP operations (enabled, send, enable and disable a module, merge keys) in
/// place of their stubs.
void bind_gmcp_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls);

} // namespace tarvex_engine::api_ops
