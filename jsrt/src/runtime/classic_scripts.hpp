#pragma once

#include "error/error.hpp"
#include "event_loop/script_error.hpp"
#include "runtime/runtime.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace v8 {
class Function;
class Value;
template <typename T> class Local;
} // namespace v8

// Classic (non-module) scripts as the script engine uses them: inline alias and trigger bodies
// compiled once and run many times, and script functions called from native code.

namespace tarvex_jsrt::runtime {

/// A compiled script of one runtime, by position.
struct ScriptId {
    std::size_t value;
    auto operator<=>(const ScriptId&) const = default;
};

/// The source an inline body is compiled as: the body inside
/// `with (globalThis.__tarvex_user_api) {` ... `}`, the body starting on line 2.
[[nodiscard]] std::string inline_body_source(std::string_view body);

/// Compiles a sloppy classic script (named `resource`, or with no origin when absent) and keeps
/// it bound to the runtime's main context. Fails with "Failed to compile script: <resource>:
/// <line> <text>" ("[unknown script]", line 0 and "[unknown error]" standing in for what V8 did
/// not say), or "Failed to compile script: unknown error" when V8 gave no message at all.
[[nodiscard]] tarvex_platform::Result<ScriptId>
compile_script(Runtime& runtime, std::string_view source,
               const std::optional<std::string>& resource = std::nullopt);

/// Runs a compiled script, then a microtask checkpoint; returns the completion value as text.
[[nodiscard]] std::expected<std::string, event_loop::ScriptError> run_script(Runtime& runtime,
                                                                             ScriptId script);

/// Calls `function` with an undefined receiver, then runs a microtask checkpoint. The caller
/// holds a handle scope in the runtime's isolate.
[[nodiscard]] std::expected<void, event_loop::ScriptError>
call_function(Runtime& runtime, v8::Local<v8::Function> function,
              std::span<v8::Local<v8::Value>> arguments);

/// Sets (or replaces) a property of the global object, e.g. the `matches` of a trigger. The
/// caller holds a handle scope in the runtime's isolate.
[[nodiscard]] tarvex_platform::Result<void> set_global(Runtime& runtime, std::string_view name,
                                                       v8::Local<v8::Value> value);

} // namespace tarvex_jsrt::runtime
