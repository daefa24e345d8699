#pragma once

#include <v8-local-handle.h>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs `localStorage` (getItem, setItem, removeItem, clear, key, length) when the runtime
/// has a web-storage folder. The database opens on first use; its failures throw `Error`.
void install_local_storage(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
