#pragma once

#include <v8-local-handle.h>

#include <optional>
#include <string>
#include <string_view>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::node {

/// Installs the layer's hidden global `__tarvex_node` (a function giving the builtins' objects,
/// built on first call). Reading the environment needs the runtime's env permission for the
/// variable, and the working folder its read permission; a refusal throws.
void install_node_layer(v8::Local<v8::Context> context);

/// The permission refusal of a sandbox: "<kind> access to <subject> is not granted".
[[nodiscard]] std::string sandbox_refusal(std::string_view kind, std::string_view subject);

/// The refusal a sandbox gets for a builtin that reaches past the runtime ("node:child_process",
/// "node:worker_threads", "node:cluster", "node:inspector", "node:v8", "node:vm", with or
/// without the scheme), or nothing for other names.
[[nodiscard]] std::optional<std::string> node_builtin_refusal(std::string_view specifier);

/// The module text of the builtin `url` ("node:path", "node:events", ...), or nothing for a
/// builtin the layer does not have.
[[nodiscard]] std::optional<std::string> node_builtin_module(std::string_view url);

} // namespace tarvex_jsrt::node
