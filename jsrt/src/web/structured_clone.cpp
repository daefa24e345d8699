/*
 * Implements `structuredClone` in two steps: clone_value turns the argument into a `ClonedValue`,
 * then read_clone builds a fresh value from that in the current context.
 */
#include "web/structured_clone.hpp"

#include "web/clone.hpp"
#include "web/globals.hpp"

#include <v8.h>

namespace tarvex_jsrt::web {
namespace {

void structured_clone(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
    const std::optional<ClonedValue> cloned = clone_value(context, info[0]);
    // Nothing is set on failure, and no partial copy reaches the script.
    if (!cloned) return;
    v8::Local<v8::Value> copy;
    if (read_clone(context, *cloned).ToLocal(&copy)) info.GetReturnValue().Set(copy);
}

} // namespace

void install_structured_clone(v8::Local<v8::Context> context) {
    define_function(context, context->Global(), "structuredClone", structured_clone, 1);
}

} // namespace tarvex_jsrt::web
