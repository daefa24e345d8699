#pragma once

#include <v8-local-handle.h>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs `structuredClone`, a deep copy through V8's value serializer; a copied blob shares
/// its contents. Values it cannot copy (functions, symbols, other host objects, shared memory)
/// throw V8's DataCloneError text.
void install_structured_clone(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
