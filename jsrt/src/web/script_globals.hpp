#pragma once

#include "runtime/extension.hpp"

#include <v8-local-handle.h>

#include <span>
#include <string_view>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Runs the built-in script `script_name` (a function expression taking one object that holds
/// `natives` by name) and defines each property of the object it returns as a built-in global.
/// The script's frames are host frames: its origin is "ext:web/<file>".
void install_script_globals(v8::Local<v8::Context> context, std::string_view script_name,
                            std::span<const runtime::OpDecl> natives);

} // namespace tarvex_jsrt::web
