#pragma once

#include <v8-local-handle.h>

#include <string_view>

namespace v8 {
class Context;
class Object;
class Value;
template <typename T> class FunctionCallbackInfo;
} // namespace v8

namespace tarvex_jsrt::web {

/// Installs the host's globals on a runtime's context: `console`, the timer functions,
/// `queueMicrotask`, `structuredClone`, `Blob`, `crypto`, `performance`, `Event`,
/// `CustomEvent`, `EventTarget`, `AbortController`, `AbortSignal`, `URL`, `URLSearchParams`,
/// `TextEncoder`, `TextDecoder`, `fetch` with `Headers`, `Request` and `Response`,
/// `BroadcastChannel`, `localStorage` when the
/// runtime has a web-storage folder and `location` when it has a location. All but `location`
/// are writable and configurable but not enumerable, like built-ins.
void install_globals(v8::Local<v8::Context> context);

/// Defines `name` on `target` the way built-in globals are defined.
void define_builtin(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                    std::string_view name, v8::Local<v8::Value> value);

/// Where a native function runs when a runtime's script runs on another thread than its owner.
enum class NativeThread {
    /// On the owner, as every native function that reaches beyond the isolate must.
    Owner,
    /// Where it is called: it touches only the isolate and the runtime's own thread-safe state.
    Caller,
};

/// A native function named `name` taking `length` arguments, defined on `target`.
void define_function(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                     std::string_view name,
                     void (*callback)(const v8::FunctionCallbackInfo<v8::Value>&), int length,
                     NativeThread runs_on = NativeThread::Owner);

} // namespace tarvex_jsrt::web
