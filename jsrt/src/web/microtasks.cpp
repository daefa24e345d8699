/*
 * Puts `queueMicrotask` on the global object; a call hands its function to V8's own microtask
 * queue, so the function does not run inside the call.
 */
#include "web/microtasks.hpp"

#include "ops/errors.hpp"
#include "web/globals.hpp"

#include <v8.h>

namespace tarvex_jsrt::web {
namespace {

void queue_microtask(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    // Without an argument `info[0]` is undefined, and this throws too.
    if (!info[0]->IsFunction()) {
        ops::throw_type_error(isolate, "the microtask callback must be a function");
        return;
    }
    isolate->EnqueueMicrotask(info[0].As<v8::Function>());
}

} // namespace

void install_queue_microtask(v8::Local<v8::Context> context) {
    define_function(context, context->Global(), "queueMicrotask", queue_microtask, 1,
                    NativeThread::Caller);
}

} // namespace tarvex_jsrt::web
