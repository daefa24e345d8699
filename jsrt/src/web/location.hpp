#pragma once

#include <v8-local-handle.h>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs `location` when the runtime has one: a frozen object with `href`, `origin`,
/// `protocol`, `host`, `hostname`, `port`, `pathname`, `search` and `hash` of the runtime's
/// location URL (the main module's), whose `toString()` is `href`. Read-only and not
/// replaceable, as in a browser.
void install_location(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
