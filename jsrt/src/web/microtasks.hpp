#pragma once

#include <v8-local-handle.h>

namespace v8 {
class Context;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs `queueMicrotask`; an exception its callback throws is reported by the next poll.
void install_queue_microtask(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
