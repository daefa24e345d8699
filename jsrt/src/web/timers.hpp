#pragma once

#include <v8-local-handle.h>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs `setTimeout`, `setInterval`, `clearTimeout` and `clearInterval` on the runtime's
/// timer queue; extra arguments are passed on to the callback.
void install_timers(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
