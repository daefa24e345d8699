#pragma once

#include <functional>
#include <string>
#include <vector>

namespace v8 {
class Value;
template <typename T> class FunctionCallbackInfo;
} // namespace v8

namespace tarvex_jsrt::runtime {

class OpState;

/// The V8 entry point of one op; `ops::sync_op` generates it with the argument conversion.
using OpCallback = void (*)(const v8::FunctionCallbackInfo<v8::Value>&);

/// One native operation as scripts see it: a function export of "ext:core/ops".
struct OpDecl {
    std::string name;
    OpCallback callback;
    int length; ///< the function's `length`: its number of declared arguments
};

/// A module that belongs to an extension, reachable only from other extension modules.
struct ExtensionModule {
    std::string specifier; ///< "ext:<extension>/<file>"
    /// JavaScript text; modules written in TypeScript are turned into it while building
    /// (`tarvex_embed_typescript`, jsrt/src/embedded/typescript_modules.cmake).
    std::string source;
};

/// A named set of ops with its modules and state. Entry modules import the ops of every
/// extension of their runtime from "ext:core/ops".
struct Extension {
    std::string name;
    std::vector<OpDecl> ops = {};
    std::vector<ExtensionModule> modules = {};
    /// Specifier among `modules` evaluated when the runtime is built; empty for none.
    std::string entry_module = {};
    /// Runs once, in extension order, before any module is evaluated.
    std::function<void(OpState&)> initialise_state = {};
};

} // namespace tarvex_jsrt::runtime
