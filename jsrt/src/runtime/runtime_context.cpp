/*
 * Ties a runtime's state to its isolate: the constructor fills it, and V8 callbacks get back to it
 * from the isolate alone.
 */
#include "runtime/runtime_context.hpp"

#include "v8_process/isolate_slots.hpp"

#include <v8.h>

#include <cassert>

namespace tarvex_jsrt::runtime {

// The later members read `wake` instead of the moved-from `wake_in`, so `wake` must stay declared
// before them.
RuntimeContext::RuntimeContext(v8::Isolate* isolate_in, v8::Local<v8::Context> context_in,
                               boost::asio::io_context& io_in,
                               std::shared_ptr<event_loop::WakeSlot> wake_in)
    : isolate(isolate_in), io(io_in), wake(std::move(wake_in)), context(isolate_in, context_in),
      shared_handles(wake), timers(io_in, wake), pending_ops(wake) {}

RuntimeContext& RuntimeContext::of(v8::Isolate* isolate) {
    auto* context = static_cast<RuntimeContext*>(isolate->GetData(v8_process::kRuntimeContextSlot));
    assert(context && "a runtime callback on an isolate that has no runtime");
    return *context;
}

} // namespace tarvex_jsrt::runtime
