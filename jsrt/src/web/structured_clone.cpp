#include "web/structured_clone.hpp"

#include "web/globals.hpp"

#include <v8.h>

#include <cstdlib>
#include <memory>

namespace tarvex_jsrt::web {
namespace {

struct FreeBuffer {
    void operator()(std::uint8_t* data) const { std::free(data); }
};

void structured_clone(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::ValueSerializer serializer(isolate);
    serializer.WriteHeader();
    if (!serializer.WriteValue(context, info[0]).FromMaybe(false)) return;
    // The serializer hands over a buffer it allocated with malloc.
    const std::pair<std::uint8_t*, std::size_t> released = serializer.Release();
    std::unique_ptr<std::uint8_t, FreeBuffer> buffer(released.first);
    v8::ValueDeserializer deserializer(isolate, buffer.get(), released.second);
    if (!deserializer.ReadHeader(context).FromMaybe(false)) return;
    v8::Local<v8::Value> copy;
    if (deserializer.ReadValue(context).ToLocal(&copy)) info.GetReturnValue().Set(copy);
}

} // namespace

void install_structured_clone(v8::Local<v8::Context> context) {
    define_function(context, context->Global(), "structuredClone", structured_clone, 1);
}

} // namespace tarvex_jsrt::web
