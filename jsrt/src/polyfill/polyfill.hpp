#pragma once

#include "error/error.hpp"

#include <string_view>

namespace v8 {
class Context;
class StartupData;
template <class T> class Local;
} // namespace v8

namespace tarvex_jsrt::polyfill {

/// The built-in polyfill bundle (core-js): the ECMAScript built-ins this engine lacks, such as
/// `Array.prototype.toSorted`, `Promise.withResolvers`, `Object.groupBy`, Set methods and
/// iterator helpers. Native built-ins that behave correctly are left in place.
[[nodiscard]] std::string_view polyfill_source();

/// Runs the polyfill bundle in `context`. The caller is inside the context's isolate with a
/// handle scope. Costs about 180 ms per fresh isolate (it compiles 270 KB of script), so
/// runtimes should start from `polyfilled_snapshot()` instead; this is for contexts that
/// cannot. Running it on a context that already has the polyfills does nothing.
/// Fails with the script's exception text when the bundle throws.
[[nodiscard]] tarvex_platform::Result<void> install_polyfills(v8::Local<v8::Context> context);

/// Whether `context` already carries the polyfills.
[[nodiscard]] bool has_polyfills(v8::Local<v8::Context> context);

/// A V8 startup snapshot whose default context has run the polyfill bundle. An isolate created
/// with it as `v8::Isolate::CreateParams::snapshot_blob` gets polyfilled contexts from
/// `v8::Context::New` for the cost of deserialising them. Built on the first call, on the
/// calling thread, with the process's V8 flags (about 300 ms); every later call returns the
/// same blob, which lives until the process ends and must not be changed (the pointer is not
/// const only because `CreateParams` takes it so). Safe to call from any thread.
[[nodiscard]] tarvex_platform::Result<v8::StartupData*> polyfilled_snapshot();

} // namespace tarvex_jsrt::polyfill
