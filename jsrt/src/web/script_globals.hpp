#pragma once

#include "runtime/extension.hpp"

#include <v8-local-handle.h>

#include <span>
#include <string_view>
#include <vector>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// A built-in script that defines globals: a function expression taking one object that holds
/// the natives by name, and giving back an object whose properties are the globals `names`.
/// Descriptions are static: the runtime keeps a pointer to them.
struct ScriptGlobals {
    std::string_view script_name;
    std::vector<runtime::OpDecl> (*natives)();
    std::span<const std::string_view> names;
};

/// Defines `globals.names` as built-in globals that run the script the first time one of them
/// is read, so a runtime pays for the APIs its scripts use. The script's frames are host
/// frames: its origin is "ext:<script_name>".
void install_script_globals(v8::Local<v8::Context> context, const ScriptGlobals& globals);

} // namespace tarvex_jsrt::web
